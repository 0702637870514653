# The programs that read compiled files (the decoder, the disassembler, the interpreter) stand apart
# from the compiler: they know the byte code through bytecode/, and of the compiler's own folders
# they may include only symbols/builtin_rows.h, the builtin table as data. This script fails the
# configure step, naming the file, when a source of theirs includes anything else of the compiler.
#
# Included by the top-level CMakeLists.txt with QBX_ROOT set to the source tree; also runs on its own
# (cmake -DQBX_ROOT=DIR -P check_boundaries.cmake) over another tree, as its test does.

set(qbx_data_header "symbols/builtin_rows.h")
# Folder: the folders its files may include from.
set(qbx_allowed_bytecode "bytecode")
set(qbx_allowed_inspect "bytecode;inspect")
set(qbx_allowed_disassembler "bytecode;inspect;disassembler")
set(qbx_allowed_vm "bytecode;inspect;vm")

foreach(folder bytecode inspect disassembler vm)
  file(GLOB_RECURSE qbx_sources "${QBX_ROOT}/${folder}/*.cpp" "${QBX_ROOT}/${folder}/*.h" "${QBX_ROOT}/${folder}/*.inc")
  foreach(source ${qbx_sources})
    file(STRINGS "${source}" qbx_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(qbx_line ${qbx_lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${qbx_line}")
      string(REGEX MATCH "^[^/]+" header_folder "${header}")
      if(header STREQUAL header_folder)
        continue()  # a header beside the file
      endif()
      list(FIND qbx_allowed_${folder} "${header_folder}" qbx_found)
      if(qbx_found EQUAL -1 AND NOT (folder STREQUAL "inspect" AND header STREQUAL qbx_data_header))
        file(RELATIVE_PATH qbx_name "${QBX_ROOT}" "${source}")
        message(FATAL_ERROR "${qbx_name} includes \"${header}\": the programs that read compiled files "
                            "may include only bytecode/, inspect/, their own folder and ${qbx_data_header}")
      endif()
    endforeach()
  endforeach()
endforeach()

# The data header itself holds data only.
if(EXISTS "${QBX_ROOT}/${qbx_data_header}")
  file(STRINGS "${QBX_ROOT}/${qbx_data_header}" qbx_lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(qbx_line ${qbx_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${qbx_line}")
    if(NOT header MATCHES "^bytecode/" AND NOT header STREQUAL "symbols/builtins.inc")
      message(FATAL_ERROR "${qbx_data_header} includes \"${header}\": it holds the builtin rows and nothing else")
    endif()
  endforeach()
endif()
