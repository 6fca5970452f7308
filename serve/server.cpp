#include "serve/server.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <functional>
#include <thread>

// This file alone includes the HTTP library.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "sweep/best_variant.h"
#include "sweep/parameters.h"
#include "sweep/study.h"
#include "files/system_platform.h"
#include "json/check_json.h"
#include "json/field_json.h"
#include "companion/text_encoding.h"
#include "deck/deck_catalogue.h"
#include "serve/assets.h"
#include "serve/front_door.h"
#include "serve/sweep_process.h"
#include "worker/worker_pool.h"

namespace zevivad {
namespace {

using Json = nlohmann::ordered_json;

// The answers go out as they are: compressing them (which the library does
// for the bare types application/json and text/..., when the browser
// accepts it) costs tens of milliseconds an answer and saves nothing on
// the machine's own address. The library leaves a type with parameters be.
std::string uncompressedType(std::string type) {
  if (type.find(';') == std::string::npos) type += "; charset=utf-8";
  return type;
}

void sendJson(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, uncompressedType("application/json").c_str());
}

// A study's table ranked by the library as it streams through: its lines
// fed in pieces, then the ranking as one line "#rank {...}" after the
// table: the best variant (its number, value and parameters' values, or
// null), the variants passed over, and each variant's value at the speed.
class StreamedRanking {
 public:
  // notesOf: what the study's best variant (from 0) may mean beyond the
  // table, as the library says it.
  using Notes = std::function<Json(std::int64_t)>;
  StreamedRanking(BestRequest request, std::string warning, Notes notesOf)
      : best_(std::move(request)), table_(best_), warning_(std::move(warning)), notesOf_(std::move(notesOf)) {
    best_.keepEach();
  }

  void feed(std::string_view bytes) {
    for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
      pending_.append(bytes.substr(0, end));
      if (!mistake_) mistake_ = table_.line(pending_, "of the study");
      pending_.clear();
    }
    pending_.append(bytes);
  }

  std::string line() {
    if (!pending_.empty() && !mistake_) mistake_ = table_.line(pending_, "of the study");
    if (!mistake_) mistake_ = table_.finish();
    Json j;
    if (auto v = best_.variant())
      j["best"] = {{"variant", *v + 1}, {"value", best_.value()}, {"values", best_.values()}};
    else
      j["best"] = nullptr;
    j["notOk"] = best_.notOk();
    j["warned"] = best_.warned();
    Json each = Json::array();
    for (const auto& c : best_.each())
      each.push_back({{"variant", c.variant + 1}, {"value", c.value ? Json(*c.value) : Json(nullptr)}});
    j["each"] = std::move(each);
    // A table with no header (no variant ran) ranks nothing; its mistake is
    // said beside the empty ranking.
    if (mistake_) j["error"] = *mistake_;
    // What the study's table means, as the sweep's summary ends with it.
    j["warning"] = warning_.empty() ? Json(nullptr) : Json(utf8Text(warning_));
    // Where the best lies: at an end of the grid, outside the data sample.
    j["notes"] = best_.variant() ? notesOf_(*best_.variant()) : Json::array();
    return "#rank " + j.dump() + "\n";
  }

 private:
  BestVariant best_;
  BestOfCsv table_;
  std::string warning_;
  Notes notesOf_;
  std::string pending_;
  std::optional<std::string> mistake_;
};

void sendError(httplib::Response& res, int status, const std::string& message) {
  sendJson(res, status, Json{{"error", utf8Text(message)}}.dump() + "\n");
}

// A deck's bytes for the page: {"name", "deck": its text, "encoding":
// "utf-8" or "iso-8859-2"}, the text giving the bytes back in that
// encoding (deckTextOf).
std::string openedDeck(const std::string& name, const std::string& bytes) {
  bool latin2 = false;
  std::string text = deckTextOf(bytes, &latin2);
  return Json{{"name", utf8Text(name)}, {"deck", std::move(text)}, {"encoding", latin2 ? "iso-8859-2" : "utf-8"}}
             .dump() +
         "\n";
}

// A deck's name as typed at zevivad's prompt: a file name of at most 30
// characters, letters, digits, '.', '_' and '-'; "deck.dat" otherwise.
std::string deckNameOf(const Json& request) {
  if (!request.contains("name") || !request["name"].is_string()) return "deck.dat";
  std::string name = request["name"].get<std::string>();
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  if (name.empty() || name.size() > 30 || name[0] == '.') return "deck.dat";
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return "deck.dat";
  return name;
}

// The request's body as a JSON object with its deck, or the 400 it gets.
struct DeckRequest {
  Json body;
  std::string name;
  std::string deck;  // the deck's bytes
  bool latin2 = false;  // its text is ISO-8859-2's characters of the bytes

  // A deck's bytes as text the way this request's deck came: ISO-8859-2's
  // characters, so that they turn back into the same bytes, or UTF-8.
  std::string text(const std::string& bytes) const { return latin2 ? latin2Text(bytes) : utf8Text(bytes); }
};

std::optional<DeckRequest> deckRequest(const httplib::Request& req, httplib::Response& res) {
  if (req.body.size() > kMaxRequestBytes) {
    sendError(res, 413, "the body is over " + std::to_string(kMaxRequestBytes / 1024) + " KB");
    return std::nullopt;
  }
  DeckRequest r;
  r.body = Json::parse(req.body, nullptr, false);
  if (r.body.is_discarded() || !r.body.is_object()) {
    sendError(res, 400, "the body is not a JSON object");
    return std::nullopt;
  }
  if (!r.body.contains("deck") || !r.body["deck"].is_string()) {
    sendError(res, 400, "the body has no \"deck\" text");
    return std::nullopt;
  }
  r.name = deckNameOf(r.body);
  r.deck = r.body["deck"].get<std::string>();
  // A deck of ISO-8859-2 bytes comes as their characters and goes back to
  // them, so that its columns are the file's.
  const Json encoding = r.body.value("encoding", Json("utf-8"));
  if (!encoding.is_string()) {
    sendError(res, 400, "encoding takes utf-8 or iso-8859-2");
    return std::nullopt;
  }
  if (encoding == "iso-8859-2") {
    auto bytes = latin2Bytes(r.deck);
    if (!bytes) {
      sendError(res, 400, "the deck has a character that ISO-8859-2 has not");
      return std::nullopt;
    }
    r.deck = *bytes;
    r.latin2 = true;
  } else if (encoding != "utf-8") {
    sendError(res, 400, "encoding takes utf-8 or iso-8859-2");
    return std::nullopt;
  }
  return r;
}

// The host part of a Host or an Origin's authority, and its port.
bool splitAuthority(const std::string& authority, std::string* host, int* port) {
  std::string rest = authority;
  *port = 80;
  if (!rest.empty() && rest[0] == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    *host = rest.substr(0, close + 1);
    rest = rest.substr(close + 1);
  } else {
    const std::size_t colon = rest.find(':');
    *host = rest.substr(0, colon);
    rest = colon == std::string::npos ? std::string() : rest.substr(colon);
  }
  if (!rest.empty()) {
    if (rest[0] != ':' || rest.size() == 1 || rest.size() > 6) return false;
    for (std::size_t i = 1; i < rest.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    *port = std::stoi(rest.substr(1));
  }
  for (char& c : *host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !host->empty();
}

}  // namespace

std::string urlHost(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

namespace {

// The addresses of the machine's interfaces as a Host names them:
// "192.168.1.7", "[fe80::1]" (without a zone), lower case.
std::vector<std::string> interfaceAddresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ifa_addr->sa_family == AF_INET) {
      if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text))
        out.emplace_back(text);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      if (::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr, text, sizeof text)) {
        out.emplace_back(1, '[');
        out.back() += text;
        out.back() += ']';
      }
    }
  }
  ::freeifaddrs(list);
  for (std::string& address : out)
    for (char& c : address) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

struct ServeServer::Impl {
  ServeSettings settings;
  WorkerPool pool;
  httplib::Server http;
  FrontDoor door;
  int port = -1;       // served, the door's; what a Host names
  int innerPort = -1;  // the HTTP side's, on the loopback
  std::string catalogue = catalogueJson();

  // For a server bound to every address: the machine's own, the names a
  // request to it may give.
  std::vector<std::string> interfaces;

  explicit Impl(ServeSettings s) : settings(std::move(s)), pool(settings.workerProgram, PoolLimits{settings.workers}) {
    if (settings.bind == "0.0.0.0" || settings.bind == "::") interfaces = interfaceAddresses();
  }

  // Whether a Host (or an Origin's host) names this server: the loopback
  // names and the address bound; for a server bound to every address, the
  // addresses of the machine's interfaces, but no other address or name.
  bool isOurs(const std::string& authority) const {
    std::string host;
    int p = 0;
    if (!splitAuthority(authority, &host, &p) || p != port) return false;
    if (host == "localhost" || host == "127.0.0.1" || host == "[::1]") return true;
    if (host == urlHost(settings.bind)) return true;
    return std::find(interfaces.begin(), interfaces.end(), host) != interfaces.end();
  }

  WorkAnswer ask(WorkKind kind, const DeckRequest& r, const Json& options = Json::object()) {
    WorkRequest request;
    request.kind = kind;
    request.name = r.name;
    request.deck = r.deck;
    request.options = options.dump();
    return pool.ask(request);
  }

  static void forward(httplib::Response& res, const WorkAnswer& answer) {
    res.status = answer.status;
    res.set_content(answer.body, uncompressedType(answer.contentType).c_str());
  }

  // A worker's deck as {"deck": text} in the request's encoding.
  static void forwardDeck(httplib::Response& res, const DeckRequest& r, const WorkAnswer& answer) {
    if (answer.contentType != kDeckContentType) return forward(res, answer);
    sendJson(res, answer.status, Json{{"deck", r.text(answer.body)}}.dump() + "\n");
  }

  void routes() {
    http.set_payload_max_length(kMaxRequestBytes);
    // An answer goes out at once, not held back by Nagle's algorithm.
    http.set_tcp_nodelay(true);
    // One thread a request the door hands on (its relays, 64 at once), each
    // connection closed after its answer; the workers, as many as the
    // processors, do the computing.
    http.new_task_queue = [] { return new httplib::ThreadPool(64); };
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_header("Cache-Control", "no-store");
      res.set_header("Referrer-Policy", "no-referrer");
      if (!isOurs(req.get_header_value("Host"))) {
        sendError(res, 403, "this server answers only requests addressed to it (Host)");
        return httplib::Server::HandlerResponse::Handled;
      }
      // One Host, one Origin and one length: a second would be read by
      // one part of the way and not by another.
      for (const char* single : {"Host", "Origin", "Content-Length"}) {
        if (req.get_header_value_count(single) > 1) {
          sendError(res, 400, std::string("a request has one ") + single + " header");
          return httplib::Server::HandlerResponse::Handled;
        }
      }
      // A body in chunks has no length to refuse it by before it is read:
      // a request says its length (the page's and scripts' do).
      if (req.has_header("Transfer-Encoding")) {
        sendError(res, 411, "a request body needs its Content-Length, not chunks");
        return httplib::Server::HandlerResponse::Handled;
      }
      const std::string origin = req.get_header_value("Origin");
      if (!origin.empty()) {
        const std::size_t scheme = origin.find("://");
        if (scheme == std::string::npos || origin.substr(0, scheme) != "http" || !isOurs(origin.substr(scheme + 3))) {
          sendError(res, 403, "requests from other sites' pages are refused (Origin)");
          return httplib::Server::HandlerResponse::Handled;
        }
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
      if (!res.body.empty()) return;
      if (res.status == 404) sendError(res, 404, "nothing is served at this path");
      else if (res.status == 413 &&
               req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
        sendError(res, 413, "a form-encoded body is over 8 KB; the API takes JSON (application/json)");
      else if (res.status == 413)
        sendError(res, 413, "the body is over " + std::to_string(kMaxRequestBytes / 1024) + " KB");
      else sendError(res, res.status, "the request cannot be answered");
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      sendError(res, 500, "the server failed on this request");
    });

    http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.path == "/api/catalogue") return sendJson(res, 200, catalogue);
      if (req.path == "/api/deck") return sendJson(res, 200, openedDeck(settings.deckName, settings.deck));
      const Asset* asset = findAsset(req.path == "/" ? std::string_view("/index.html") : std::string_view(req.path));
      if (!asset) return sendError(res, 404, "nothing is served at this path");
      res.set_header("Content-Security-Policy",
                     "default-src 'self'; img-src 'self' data: blob:; connect-src 'self'; frame-ancestors 'none'; "
                     "form-action 'none'; base-uri 'none'");
      res.set_content(std::string(asset->bytes), std::string(asset->contentType).c_str());
    });

    http.Post("/api/open", [](const httplib::Request& req, httplib::Response& res) {
      // A deck file's bytes as the page is to show them.
      if (req.body.size() > kMaxRequestBytes)
        return sendError(res, 413, "the body is over " + std::to_string(kMaxRequestBytes / 1024) + " KB");
      sendJson(res, 200, openedDeck(deckNameOf(Json{{"name", req.get_param_value("name")}}), req.body));
    });
    http.Post("/api/run", [this](const httplib::Request& req, httplib::Response& res) {
      auto r = deckRequest(req, res);
      if (!r) return;
      WorkAnswer answer = ask(WorkKind::Run, *r);
      if (answer.status == 200 && answer.ending) {
        // A run that a fault ended took its worker with it before the
        // check: the check comes from another.
        Json j = Json::parse(answer.body, nullptr, false);
        if (!j.is_discarded() && !j.contains("findings")) {
          const WorkAnswer check = ask(WorkKind::Check, *r);
          Json c = Json::parse(check.body, nullptr, false);
          if (check.status == 200 && !c.is_discarded()) {
            j["fields"] = c["fields"];
            j["derived"] = c["derived"];
            j["findings"] = c["findings"];
            // What the check knows of the failure: the quantity, where.
            if (j["failure"].is_object() && c["runFailure"].is_object())
              for (const char* key : {"message", "stage", "speed", "quantity", "fields"})
                j["failure"][key] = c["runFailure"][key];
          }
          answer.body = j.dump() + "\n";
        }
      }
      forward(res, answer);
    });
    http.Post("/api/check", [this](const httplib::Request& req, httplib::Response& res) {
      if (auto r = deckRequest(req, res)) forward(res, ask(WorkKind::Check, *r));
    });
    http.Post("/api/match", [this](const httplib::Request& req, httplib::Response& res) {
      // zevivad-match --json of {"deck", "engine": {"mcr", "rpm", ...}}.
      auto r = deckRequest(req, res);
      if (!r) return;
      const Json engine = r->body.value("engine", Json::object());
      if (!engine.is_object())
        return sendError(res, 400, "engine takes an object such as {\"mcr\": 25000, \"rpm\": 145}");
      forward(res, ask(WorkKind::Match, *r, engine));
    });
    http.Post("/api/efficiency", [this](const httplib::Request& req, httplib::Response& res) {
      // zevivad-efficiency --json of {"deck", "efficiency": {"type", "dwt", "mcr", ...}}.
      auto r = deckRequest(req, res);
      if (!r) return;
      const Json ship = r->body.value("efficiency", Json::object());
      if (!ship.is_object())
        return sendError(res, 400, "efficiency takes an object such as {\"type\": \"tanker\", \"dwt\": 310000, "
                                   "\"mcr\": 27400}");
      forward(res, ask(WorkKind::Efficiency, *r, ship));
    });
    http.Post("/api/propeller", [this](const httplib::Request& req, httplib::Response& res) {
      // zevivad-propeller --json of {"deck", "propeller": {"speed", "rpm", ...}},
      // with the search and the chosen screw's deck as "deck".
      auto r = deckRequest(req, res);
      if (!r) return;
      const Json propeller = r->body.value("propeller", Json::object());
      const WorkAnswer answer = ask(WorkKind::Propeller, *r, propeller);
      if (answer.status != 200 || answer.parts.size() != 1) return forward(res, answer);
      Json j = Json::parse(answer.body);
      j["deck"] = r->text(answer.parts[0]);
      sendJson(res, 200, j.dump() + "\n");
    });
    http.Post("/api/edit", [this](const httplib::Request& req, httplib::Response& res) {
      auto r = deckRequest(req, res);
      if (!r) return;
      Json set = r->body.value("set", Json::object());
      if (!set.is_object()) return sendError(res, 400, "set takes an object of fields and their texts");
      for (const char* flag : {"typed", "values"})
        if (!r->body.value(flag, Json(false)).is_boolean())
          return sendError(res, 400, std::string(flag) + " takes true or false");
      Json options{{"set", set},
                   {"typed", r->body.value("typed", false)},
                   {"values", r->body.value("values", false)},
                   {"latin2", r->latin2}};
      forwardDeck(res, *r, ask(WorkKind::Edit, *r, options));
    });
    http.Post("/api/file", [this](const httplib::Request& req, httplib::Response& res) {
      auto r = deckRequest(req, res);
      if (!r) return;
      const Json which = r->body.value("file", Json("ZEVIVAD.PRT"));
      if (!which.is_string()) return sendError(res, 400, "file takes deck, ZEVIVAD.PRT, ZEVIVAD.TMP, csv or json");
      // The deck's own bytes, as a file of it holds them.
      if (which == "deck") return res.set_content(r->deck, "application/octet-stream");
      forward(res, ask(WorkKind::File, *r, Json{{"file", which}}));
    });
    http.Post("/api/variant", [this](const httplib::Request& req, httplib::Response& res) {
      auto r = deckRequest(req, res);
      if (!r) return;
      const Json diagram = r->body.value("diagram", Json(""));
      if (!diagram.is_string()) return sendError(res, 400, "diagram takes bseries");
      Json options{{"params", r->body.value("params", Json::array())},
                   {"diagram", diagram},
                   {"variant", r->body.value("variant", Json(nullptr))}};
      forwardDeck(res, *r, ask(WorkKind::Study, *r, options));
    });
    http.Post("/api/sweep", [this](const httplib::Request& req, httplib::Response& res) { sweep(req, res); });
  }

  void sweep(const httplib::Request& req, httplib::Response& res) {
    auto r = deckRequest(req, res);
    if (!r) return;
    const Json params = r->body.value("params", Json::array());
    // The study's variants counted (and its parameters checked) by a
    // worker before any sweep is started.
    Json count{{"params", params}};
    if (r->body.contains("rank")) count["rank"] = r->body["rank"];  // its speed checked against the deck's
    if (r->body.contains("diagram")) count["diagram"] = r->body["diagram"];
    const WorkAnswer counted = ask(WorkKind::Study, *r, count);
    if (counted.status != 200) return forward(res, counted);
    const Json counts = Json::parse(counted.body);
    const long long variants = counts.value("variants", 0LL);
    if (variants > kMaxSweepVariants)
      return sendError(res, 400, "the study has " + std::to_string(variants) + " variants, more than the " +
                                     std::to_string(kMaxSweepVariants) + " a request may run");
    // Its rows bounded, whatever maxSpeeds says: the base deck's speeds
    // for each variant.
    const long long speeds = counts.value("speeds", 0LL);
    if (speeds > kDefaultMaxSpeeds)
      return sendError(res, 400,
                       "the deck's range holds more than " + std::to_string(kDefaultMaxSpeeds) +
                           " speeds, more than a study of the page runs");
    if (variants * std::max(1LL, speeds) > kMaxSweepRows)
      return sendError(res, 400,
                       "the study has " + std::to_string(variants * speeds) +
                           " rows (variants times speeds), more than the " + std::to_string(kMaxSweepRows) +
                           " a request may run");
    // "rank": the table's best variant by --best's rules, ranked as it
    // streams and sent after it.
    std::shared_ptr<StreamedRanking> ranking;
    if (r->body.contains("rank")) {
      const Json& rank = r->body["rank"];
      const std::string text = rank.is_string() ? rank.get<std::string>() : rank.dump();
      auto request = parseBest(text);
      if (!request) return sendError(res, 400, bestRequestMistake(text));
      Json asked = count;
      asked.erase("rank");
      ranking = std::make_shared<StreamedRanking>(
          std::move(*request),
          counts.value("warning", Json(nullptr)).is_string() ? counts["warning"].get<std::string>() : std::string(),
          [this, deck = *r, asked](std::int64_t variant) {
            Json options = asked;
            options["best"] = variant + 1;
            const WorkAnswer notes = ask(WorkKind::Study, deck, options);
            const Json j = Json::parse(notes.body, nullptr, false);
            return notes.status == 200 && !j.is_discarded() ? j.value("notes", Json::array()) : Json::array();
          });
    }
    // The sweep's options by name, each passed as a word of its own.
    std::vector<std::string> options;
    for (const auto& [key, value] : r->body.items()) {
      if (key == "deck" || key == "name" || key == "params" || key == "encoding" || key == "rank") continue;
      // Each member and the sweep's option it is.
      static const std::pair<const char*, const char*> allowed[] = {
          {"diagram", "diagram"}, {"best", "best"}, {"maxSpeeds", "max-speeds"}, {"jobs", "jobs"}, {"shard", "shard"}};
      const char* option = nullptr;
      for (const auto& [member, name] : allowed)
        if (key == member) option = name;
      if (option == nullptr) return sendError(res, 400, "the sweep has no option " + key);
      if (!value.is_string() && !value.is_number()) return sendError(res, 400, key + " takes a text or a number");
      // The machine's processors at most, and the page's speeds at most.
      if (key == "jobs" || key == "maxSpeeds") {
        const long long most = key == "jobs" ? processorsAvailable() : kDefaultMaxSpeeds;
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        char* end = nullptr;
        const long long n = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || n < 1 || n > most)
          return sendError(res, 400, key + " takes 1 to " + std::to_string(most) + " here");
      }
      // One word, --name=value: a value cannot be taken for an option.
      options.push_back(std::string("--") + option + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
    }
    std::vector<std::string> words;
    for (const Json& p : params) words.push_back(p.get<std::string>());
    std::string error;
    auto process = SweepProcess::start(settings.sweepProgram, r->deck, options, words, kSweepSeconds, &error);
    if (!process) return sendError(res, 500, error);
    // The first bytes, or the sweep's own refusal, before the answer is
    // begun: a mistake in the options is a 400 with its message.
    auto sweep = std::make_shared<SweepProcess>(std::move(*process));
    auto first = std::make_shared<std::string>(65536, '\0');
    const long got = sweep->read(first->data(), first->size());
    if (got <= 0) {
      std::string errors;
      const int status = sweep->finish(&errors);
      while (!errors.empty() && (errors.back() == '\n' || errors.back() == '\r')) errors.pop_back();
      if (status == 2) return sendError(res, 400, errors);
      if (got < 0 || status != 0) return sendError(res, 500, errors.empty() ? "the sweep failed" : errors);
      first->clear();
    } else {
      first->resize(static_cast<std::size_t>(got));
    }
    res.set_chunked_content_provider(
        "text/csv; charset=utf-8",
        [sweep, first, ranking](std::size_t, httplib::DataSink& sink) {
          if (!first->empty()) {
            if (ranking) ranking->feed(*first);
            const bool written = sink.write(first->data(), first->size());
            first->clear();
            return written;
          }
          char buffer[65536];
          const long n = sweep->read(buffer, sizeof buffer);
          if (n > 0) {
            if (ranking) ranking->feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            return sink.write(buffer, static_cast<std::size_t>(n));
          }
          std::string errors;
          (void)sweep->finish(&errors);
          if (n == 0 && ranking) {
            const std::string line = ranking->line();
            if (!sink.write(line.data(), line.size())) return false;
          }
          sink.done();
          return n == 0;
        });
  }
};

ServeServer::ServeServer(ServeSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {
  impl_->routes();
}

ServeServer::~ServeServer() = default;

int ServeServer::bind(std::string* error) {
  Impl& s = *impl_;
  // The door listens where the server is served; the HTTP side on a port
  // of the loopback that only the door's whole requests reach.
  s.port = s.door.bind(s.settings.bind, s.settings.port, error);
  if (s.port < 0) return -1;
  s.innerPort = s.http.bind_to_any_port("127.0.0.1");
  if (s.innerPort < 0) {
    *error = "cannot listen on the loopback for the HTTP side";
    return -1;
  }
  return s.port;
}

bool ServeServer::serve() {
  Impl& s = *impl_;
  std::atomic<bool> innerEnded{false};
  std::thread inner([&s, &innerEnded] {
    s.http.listen_after_bind();
    innerEnded = true;
  });
  s.door.run(s.innerPort);
  // The HTTP side can be stopped only once it listens: a stop that came
  // before it began would leave it waiting for a connection for ever.
  while (!s.http.is_running() && !innerEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  s.http.stop();
  inner.join();
  return true;
}

void ServeServer::stop() {
  SweepProcess::endAll();  // its studies end with the server
  impl_->door.stop();
}

}  // namespace zevivad
