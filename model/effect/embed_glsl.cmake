# Writes OUTPUT, a C++ file defining one string constant per GLSL file of INPUTS:
# tessivo::figure_effect_glsl::<file name with '.' as '_'>.
set(text "// Generated from the figure effect's GLSL files; do not edit.\n")
string(APPEND text "#include \"model/effect/figure_effect_glsl.h\"\n\nnamespace tessivo::figure_effect_glsl {\n")
foreach(input IN LISTS INPUTS)
  get_filename_component(name ${input} NAME)
  string(REPLACE "." "_" symbol ${name})
  file(READ ${input} body)
  string(APPEND text "const char* const ${symbol} = R\"glsl(${body})glsl\";\n")
endforeach()
string(APPEND text "} // namespace tessivo::figure_effect_glsl\n")
file(WRITE ${OUTPUT} "${text}")
