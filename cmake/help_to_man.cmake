# Writes a program's manual page from its --help text:
#   cmake -DPROGRAM=path -DNAME=name -DSUMMARY=text -DVERSION=v -DOUT=name.1.gz -P help_to_man.cmake
# The help text is kept as it is printed (no-fill), with roff's special
# characters escaped; the page is gzipped without a name or time stamp, so
# the same program gives the same bytes.
foreach(v PROGRAM NAME SUMMARY VERSION OUT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "help_to_man: ${v} is not set")
  endif()
endforeach()
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "help_to_man: ${PROGRAM} --help failed (${rc})")
endif()

function(roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  # A line that starts with . or ' would be read as a request.
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" upper)
roff_escape("${help}" body)
roff_escape("${SUMMARY}" summary)
file(WRITE ${OUT}.tmp
".TH ${upper} 1 \"\" \"yx40-kit ${VERSION}\" \"YX40 kit\"
.SH NAME
${NAME} \\- ${summary}
.SH SYNOPSIS AND OPTIONS
.nf
${body}.fi
.SH SEE ALSO
The kit's reference pages: share/doc/yx40\\-kit/reference below the install
prefix (/usr/share/doc/yx40\\-kit/reference from the Debian package).
")
execute_process(COMMAND gzip -9nc ${OUT}.tmp OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
file(REMOVE ${OUT}.tmp)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help_to_man: gzip failed")
endif()
