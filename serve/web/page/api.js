// The server's API (zevivad-serve(1)): every request names the deck and
// its encoding as the page holds them.
import {state} from './state.js';

export async function post(path, body) {
  return fetch(path, {
    method: 'POST',
    headers: {'Content-Type': 'application/json'},
    body: JSON.stringify(Object.assign({name: state.name, encoding: state.encoding}, body)),
  });
}

export async function postJson(path, body) {
  const response = await post(path, body);
  const json = await response.json();
  if (!response.ok) throw new Error(json.error || response.statusText);
  return json;
}

// A deck file's bytes as the server reads them: {name, deck, encoding}.
export async function openBytes(name, bytes) {
  const response = await fetch('/api/open?name=' + encodeURIComponent(name), {
    method: 'POST',
    headers: {'Content-Type': 'application/octet-stream'},
    body: bytes,
  });
  const json = await response.json();
  if (!response.ok) throw new Error(json.error || response.statusText);
  return json;
}

export const getJson = (path) => fetch(path).then((r) => r.json());
