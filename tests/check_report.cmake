# kelvarine_check_report(SEEN NOTHING OFFENDERS TITLE): the end of a check script. It
# fails saying NOTHING where SEEN is 0 (the check saw nothing to check), and with TITLE
# and one line per entry of the list OFFENDERS where that is not empty.
function(kelvarine_check_report seen nothing offenders title)
  if(seen EQUAL 0)
    message(FATAL_ERROR "${nothing}")
  endif()
  if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "${title}:\n  ${text}")
  endif()
endfunction()
