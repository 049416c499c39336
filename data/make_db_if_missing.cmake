if(NOT EXISTS "${OUT}")
  execute_process(COMMAND "${TOOL}" --schema "${SCHEMA}" --out "${OUT}" --articles ${ARTICLES}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not write ${OUT}")
  endif()
endif()
