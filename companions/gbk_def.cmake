# Module definition files whose export names are GBK bytes. The template is UTF-8 like
# every source; @STDCALLn@ stands for the decoration of a stdcall function taking n
# argument bytes, which 32-bit symbols carry ("Name@4") and 64-bit ones do not.
function(zanvo_gbk_def target template)
  foreach(n 0 4 8 12 16)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(STDCALL${n} "@${n}")
    else()
      set(STDCALL${n} "")
    endif()
  endforeach()
  set(utf8 "${CMAKE_CURRENT_BINARY_DIR}/${target}.utf8.def")
  set(gbk "${CMAKE_CURRENT_BINARY_DIR}/${target}.def")
  configure_file("${template}" "${utf8}" @ONLY)
  add_custom_command(OUTPUT "${gbk}"
    COMMAND iconv -f UTF-8 -t GBK "${utf8}" -o "${gbk}"
    DEPENDS "${utf8}"
    COMMENT "GBK export names for ${target}")
  target_sources(${target} PRIVATE "${gbk}")
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()
