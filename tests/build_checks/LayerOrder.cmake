# Holds the subsystems to their order: a folder of src/ includes its own headers and
# those of the folders before it, never a later one's. Every library compiles with
# -I src, so the compiler would not stop a later header.
#   cmake -DSRC=<src> -P LayerOrder.cmake                        the whole tree
#   cmake -DSRC=<src> -DFOLDER=<folder> -DFILE=<file> -P ...     one file as the folder's
set(kv_order platform core documents masterdata invoicing stock budgets works output analyses app)

function(kv_check_file folder file)
  list(FIND kv_order ${folder} own)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*" "\\1" other "${line}")
    list(FIND kv_order ${other} their)
    if(their GREATER own)
      message("${file}: ${folder} may not include ${other}: ${line}")
      set_property(GLOBAL APPEND PROPERTY KV_LATER_INCLUDES "${file}")
    endif()
  endforeach()
endfunction()

if(FILE)
  kv_check_file(${FOLDER} ${FILE})
else()
  foreach(folder IN LISTS kv_order)
    file(GLOB_RECURSE files ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
    foreach(f IN LISTS files)
      kv_check_file(${folder} ${f})
    endforeach()
  endforeach()
endif()
get_property(kv_later GLOBAL PROPERTY KV_LATER_INCLUDES)
list(LENGTH kv_later kv_found)
if(kv_found GREATER 0)
  message(FATAL_ERROR "${kv_found} includes of a later subsystem")
endif()
