# quorrel_utf8_code_page(TARGET)
#
# On Windows the executable TARGET declares UTF-8 as its active code page in an application
# manifest, so that argv, the narrow Windows calls and the C runtime's narrow file names take and
# give UTF-8, as every string inside the program is (Windows 10 version 1903 or later). Elsewhere
# narrow strings are UTF-8 already and the call does nothing.
set(QUORREL_UTF8_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/utf8.manifest)

if(WIN32 AND NOT MSVC)
  enable_language(RC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/utf8-manifest.rc.in
                 ${CMAKE_BINARY_DIR}/utf8-manifest.rc @ONLY)
endif()

function(quorrel_utf8_code_page target)
  if(MSVC)
    # The linker merges a listed .manifest into the one it writes itself.
    target_sources(${target} PRIVATE ${QUORREL_UTF8_MANIFEST})
  elseif(WIN32)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/utf8-manifest.rc)
  endif()
endfunction()
