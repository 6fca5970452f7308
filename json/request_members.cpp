#include "json/request_members.h"

namespace zevivad {

std::string asMembers(const std::string& message) {
  std::string out;
  for (std::size_t i = 0; i < message.size(); ++i) {
    // "--" before a lower-case letter, at the start or after a blank or an
    // opening bracket, begins an option's name.
    const bool starts = message.compare(i, 2, "--") == 0 && i + 2 < message.size() && message[i + 2] >= 'a' &&
                        message[i + 2] <= 'z' && (i == 0 || message[i - 1] == ' ' || message[i - 1] == '(');
    if (!starts) {
      out += message[i];
      continue;
    }
    i += 2;
    for (; i < message.size(); ++i) {
      const char c = message[i];
      if (c == '-' && i + 1 < message.size() && message[i + 1] >= 'a' && message[i + 1] <= 'z') {
        out += static_cast<char>(message[++i] - 'a' + 'A');
      } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        out += c;
      } else {
        break;
      }
    }
    --i;
  }
  return out;
}

std::optional<std::string> unknownMember(const nlohmann::ordered_json& object,
                                         std::initializer_list<const char*> members, const char* what) {
  if (!object.is_object()) return std::nullopt;
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const char* m : members) known = known || key == m;
    if (known) continue;
    std::string list;
    for (const char* m : members) list += (list.empty() ? "" : ", ") + std::string(m);
    return std::string("the ") + what + " has no member " + key + " (" + list + ")";
  }
  return std::nullopt;
}

}  // namespace zevivad
