# Holds a library to its side of the line between engines and windows:
#   cmake -DBUILD_DIR=... -DPROBE=target -DEXPECT=fail|pass [-DSOURCES_FILE=list]
#         -P WidgetHeaders.cmake
# EXPECT=pass: the probe, which includes <QWidget>, must compile (a windows library).
# EXPECT=fail: the probe must fail for want of the header, and no file listed in
# SOURCES_FILE (one path a line) may name a Gui, Widgets or PrintSupport header by its
# module path (<QtWidgets/QWidget>, <QtGui>, "QtGui/qcolor.h"), the spellings that
# Qt Core's include path would let through.
if(PROBE)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${PROBE}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(EXPECT STREQUAL "pass")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${PROBE} does not compile:\n${out}")
    endif()
    return()
  endif()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${PROBE}: <QWidget> compiled in an engine library")
  endif()
  if(NOT out MATCHES "QWidget: No such file")
    message(FATAL_ERROR "${PROBE} failed for another reason:\n${out}")
  endif()
endif()
if(SOURCES_FILE)
  file(STRINGS ${SOURCES_FILE} files)
  set(found 0)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Qt(Gui|Widgets|PrintSupport)[/>\"]")
    foreach(line IN LISTS lines)
      message("${f}: ${line}")
      math(EXPR found "${found} + 1")
    endforeach()
  endforeach()
  if(found GREATER 0)
    message(FATAL_ERROR "${found} Gui or Widgets includes in an engine library")
  endif()
endif()
