# nlohmann-json for a cross build: the library is headers only, but its
# package names /usr/include, where this machine's own C headers are too.
# A package of our own in the build tree gives the cross compiler the json
# headers and nothing else.
if(EXISTS /usr/include/nlohmann/json.hpp)
  set(staged "${CMAKE_BINARY_DIR}/cross/nlohmann_json")
  file(MAKE_DIRECTORY "${staged}/include")
  if(NOT EXISTS "${staged}/include/nlohmann")
    file(CREATE_LINK /usr/include/nlohmann "${staged}/include/nlohmann" SYMBOLIC)
  endif()
  file(WRITE "${staged}/nlohmann_jsonConfig.cmake"
       "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
       "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
       "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${staged}/include\")\n"
       "endif()\n")
  file(WRITE "${staged}/nlohmann_jsonConfigVersion.cmake"
       "set(PACKAGE_VERSION 3.11)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
  set(nlohmann_json_DIR "${staged}" CACHE PATH "" FORCE)
endif()
