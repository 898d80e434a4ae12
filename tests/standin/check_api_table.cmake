# Regenerates the stand-in's API table and compares it with the committed one.
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${JSON} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_api_table.py failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "standin/src/api_table.inc is stale: run standin/tools/gen_api_table.py")
endif()
