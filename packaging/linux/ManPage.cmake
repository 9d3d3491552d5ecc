# A manual page from a program's own --help text, so the two cannot drift:
#   cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DVERSION=... -DSEE_ALSO=a,b -DOUT=... -P ManPage.cmake
# The help stands verbatim under BESCHREIBUNG (German, like the programs).
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc}): ${err}")
endif()
# roff: a backslash is \e, a line may not begin with "." or "'", "-" is a minus sign.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TOUPPER "${NAME}" upper)
set(see "")
string(REPLACE "," ";" SEE_ALSO "${SEE_ALSO}")
foreach(page IN LISTS SEE_ALSO)
  if(see)
    string(APPEND see ",\n")
  endif()
  string(APPEND see ".BR ${page} (1)")
endforeach()
file(WRITE ${OUT} ".TH ${upper} 1 \"\" \"Odoline ${VERSION}\" \"Benutzerbefehle\"\n"
                  ".SH NAME\n${NAME} \\- ${SUMMARY}\n"
                  ".SH BESCHREIBUNG\n.nf\n${help}.fi\n"
                  ".SH SIEHE AUCH\n${see}\n")
