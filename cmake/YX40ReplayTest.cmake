# Runs one replay test (yx_add_replay_test): the program on a fresh copy of
# its card with the recorded keys, which must end on the expected screen
# (and sound). Called as
#   cmake -DPROGRAM=app -DCARD=card.smc -DCOPY=work.smc -DKEYS=rec.keys
#         -DEXPECT=screen.png [-DEXPECT_WAV=sound.wav] [-DTICKS=n] -P YX40ReplayTest.cmake
# The copy keeps the card the build made as it was: a game that saves to
# its card sees the same card on every run.
foreach(v PROGRAM KEYS EXPECT)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "YX40ReplayTest.cmake: ${v} is not set")
  endif()
endforeach()
set(args --keys ${KEYS} --expect-screen ${EXPECT})
if(DEFINED CARD AND NOT CARD STREQUAL "")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy ${CARD} ${COPY} RESULT_VARIABLE copied)
  if(NOT copied EQUAL 0)
    message(FATAL_ERROR "cannot copy the card ${CARD} to ${COPY}")
  endif()
  list(APPEND args --card ${COPY})
endif()
if(DEFINED EXPECT_WAV AND NOT EXPECT_WAV STREQUAL "")
  list(APPEND args --expect-wav ${EXPECT_WAV})
endif()
if(DEFINED TICKS AND NOT TICKS STREQUAL "")
  list(APPEND args --ticks ${TICKS})
endif()
# The runner's messages go straight to the test's output, unwrapped.
execute_process(COMMAND ${PROGRAM} ${args} RESULT_VARIABLE status OUTPUT_QUIET)
if(DEFINED CARD AND NOT CARD STREQUAL "")
  file(REMOVE ${COPY})
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the replay ended with status ${status}")
endif()
