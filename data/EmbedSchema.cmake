# Turns a schema file into a C++ source at build time, so the table-creating code always runs the
# checked-in schema. Called as:
#   cmake -DIN=schema.sql -DOUT=SchemaSql.cpp -DFUNCTION=schemaSql -P EmbedSchema.cmake
file(READ "${IN}" sql)
string(FIND "${sql}" ")dalvek_schema\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${IN} holds the raw string delimiter of the generated source")
endif()
get_filename_component(name "${IN}" NAME)
file(WRITE "${OUT}.tmp"
    "// Generated from data/${name} by data/EmbedSchema.cmake: do not edit.\n"
    "#include \"data/Schema.h\"\n\n"
    "namespace data {\n\n"
    "std::string_view ${FUNCTION}() {\n"
    "    static constexpr const char text[] = R\"dalvek_schema(${sql})dalvek_schema\";\n"
    "    return {text, sizeof text - 1};\n"
    "}\n\n"
    "}  // namespace data\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
