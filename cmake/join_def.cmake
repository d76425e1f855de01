# Joins the .def fragments of the source tree into the library's one .def file.
# Called as: cmake -DOUT=file -DFRAGMENTS=a.def;b.def -P join_def.cmake
set(text "; Generated from the .def fragments under src/; edit those instead.\nLIBRARY QV_VUZ32.dll\nEXPORTS\n")
foreach(fragment IN LISTS FRAGMENTS)
    file(READ ${fragment} part)
    string(APPEND text "${part}")
endforeach()
if(EXISTS ${OUT})
    file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
    file(WRITE ${OUT} "${text}")
endif()
