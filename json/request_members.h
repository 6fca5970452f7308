#pragma once
// The members of a JSON request (the server's, the Python module's) as the
// options of the command that answers it: each is the camelCase of an
// option's name, so that a mistake said of an option is said of its member,
// and a member no option has is refused rather than left unread.
//
//   asMembers("--sea-margin takes 0 to 100 %")  -> "seaMargin takes 0 to 100 %"
//   asMembers("--min-diameter must lie below --max-diameter")
//                                  -> "minDiameter must lie below maxDiameter"
//   unknownMember({"mcr": 1, "extra": 1}, {"mcr", "rpm"}, "engine")
//                                  -> "the engine has no member extra (mcr, rpm)"

#include <initializer_list>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zevivad {

std::string asMembers(const std::string& optionMessage);

std::optional<std::string> unknownMember(const nlohmann::ordered_json& object,
                                         std::initializer_list<const char*> members, const char* what);

}  // namespace zevivad
