# Mends what JUCE 7.0.5 writes into an LV2 bundle's Turtle files for a plug-in
# like this one, run after JUCE's own step has written them:
#  - a maker without an e-mail address gets "foaf:mbox <>", which resolves to
#    the bundle's own file: hosts would show it as the maker's address;
#  - the plug-in's one program becomes an LV2 preset that only selects that
#    program, which changes nothing (its label is the preset loaded at start):
#    hosts would list a preset that does nothing.
# Both are left out.
#   cmake -DBUNDLE=<bundle folder> -P Lv2Turtle.cmake
cmake_minimum_required(VERSION 3.22)

set(dsp "${BUNDLE}/dsp.ttl")
file(READ "${dsp}" text)
string(REGEX REPLACE "\n[ \t]*foaf:mbox <> ;" "" text "${text}")
file(WRITE "${dsp}" "${text}")

# The manifest's statements are separated by empty lines.
set(manifest "${BUNDLE}/manifest.ttl")
file(READ "${manifest}" text)
string(REGEX REPLACE "\n\n<[^>\n]*>\n\ta pset:Preset ;\n[^\n]*\n\trdfs:label \"[^\"\n]*\" ;\n[^\n]*\n" "\n" text "${text}")
file(WRITE "${manifest}" "${text}")
