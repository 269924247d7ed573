# Read by ctest after the discovered tests: the agent program tests run the agent on its fixed
# port, which the console first-start test needs too, so ctest never runs them together.
if(DEFINED test_agent_TESTS)
  set(fixed_port_tests ${test_agent_TESTS})
  list(FILTER fixed_port_tests INCLUDE REGEX "^AgentProgram\\.")
  if(fixed_port_tests)
    set_tests_properties(${fixed_port_tests} PROPERTIES RESOURCE_LOCK harlune_fixed_ports)
  endif()
endif()
