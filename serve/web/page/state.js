// What the page holds between its requests: the deck as the server last
// gave it and the answers to it. Every number in it is the server's.
export const state = {
  name: 'deck.dat',
  deck: '',           // the deck's text, as the server computed it
  encoding: 'utf-8',  // "iso-8859-2" for a deck of Latin-2 bytes (the server decides)
  catalogue: [],      // the fields of K1 to K9, /api/catalogue's rows
  results: [],        // the results of a speed, /api/catalogue's: name, unit, column, shownScale, heading
  points: 0,          // the diagram's points at most, /api/catalogue's
  scales: [],         // the study's scales of the hull and the pitch ratio, /api/catalogue's
  result: null,       // the last run's answer
  sequence: 0,        // of the runs asked for; an older answer is dropped
  study: null,        // the last study: its table and its best variant
  match: null,        // the last engine match
  efficiency: null,   // the last efficiency indices
  propeller: null,    // the last propeller design, with its deck
  before: null,       // the run's answer before the last edit, for its differences
  edited: false,      // the deck is no longer the file opened
  presetPending: false,  // the engine and screw to start from the deck's next run
};

// The deck's name without its extension, for the names of downloads.
export const deckStem = () => state.name.replace(/\.[^.]*$/, '');
