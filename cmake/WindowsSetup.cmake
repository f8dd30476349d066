# The Windows packages of the cross build: quorrel-setup.exe (NSIS, cmake/quorrel-setup.nsi) and,
# beside it, a zip of the same files for those who cannot install:
#   cmake --build build/windows --target windows-packages
# writes build/windows/quorrel-setup.exe and build/windows/quorrel-<version>-windows-x64.zip.
# Both carry the programs below, README.txt and LICENSE.txt; their version is project()'s.
# A build with several configurations (Visual Studio) does not make them.
get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(multi_config)
  return()
endif()

# The Windows programs the packages carry, as CMake targets. When the window (quorrel.exe) is
# among them, the installer's Start-menu entry opens it; otherwise the entry opens README.txt.
set(QUORREL_WINDOWS_PROGRAMS
  quorrel-win32
  quorrel-convert
  quorrel-figures
)

set(package_name quorrel-${PROJECT_VERSION}-windows-x64)
set(package_root ${CMAKE_BINARY_DIR}/package)
set(stage ${package_root}/${package_name})
set(zip ${CMAKE_BINARY_DIR}/${package_name}.zip)
set(setup ${CMAKE_BINARY_DIR}/quorrel-setup.exe)

# The files of the packages: the stage folder the zip is made of, the list the installer installs
# and removes (files.nsh), and the same names one a line for the leg's checks (files.txt).
set(copy_commands)
set(file_names)
foreach(program IN LISTS QUORREL_WINDOWS_PROGRAMS)
  list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${stage}/)
  list(APPEND file_names $<TARGET_FILE_NAME:${program}>)
endforeach()
list(APPEND copy_commands
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${stage}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt)
list(APPEND file_names README.txt LICENSE.txt)

set(install_lines)
set(remove_lines)
set(name_lines)
foreach(name IN LISTS file_names)
  string(APPEND install_lines "  File \"${stage}/${name}\"\n")
  string(APPEND remove_lines "  Delete \"$INSTDIR\\${name}\"\n")
  string(APPEND name_lines "${name}\n")
endforeach()
file(GENERATE OUTPUT ${package_root}/files.nsh CONTENT
"; Written by cmake/WindowsSetup.cmake: the files of quorrel-setup.exe.
!macro QUORREL_INSTALL_FILES
${install_lines}!macroend
!macro QUORREL_REMOVE_FILES
${remove_lines}!macroend
")
file(GENERATE OUTPUT ${package_root}/files.txt CONTENT "${name_lines}")

add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  ${copy_commands}
  COMMAND ${CMAKE_COMMAND} -E chdir ${package_root}
          ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${package_name}
  DEPENDS ${QUORREL_WINDOWS_PROGRAMS} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Packing ${package_name}.zip"
  VERBATIM)

find_program(QUORREL_MAKENSIS makensis)
if(QUORREL_MAKENSIS)
  set(make_setup ${QUORREL_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DFILES=${package_root}/files.nsh
      -DICON=${PROJECT_SOURCE_DIR}/icons/quorrel.ico -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE
      -DOUTFILE=${setup} ${PROJECT_SOURCE_DIR}/cmake/quorrel-setup.nsi)
else()
  set(make_setup ${CMAKE_COMMAND} -E false)
  set(no_makensis_note COMMAND ${CMAKE_COMMAND} -E echo
      "quorrel-setup.exe needs makensis: install Debian's nsis (tools/debian-packages-windows.txt)")
endif()
add_custom_command(OUTPUT ${setup}
  ${no_makensis_note}
  COMMAND ${make_setup}
  DEPENDS ${zip} ${package_root}/files.nsh ${PROJECT_SOURCE_DIR}/cmake/quorrel-setup.nsi
          ${PROJECT_SOURCE_DIR}/icons/quorrel.ico
  COMMENT "Making quorrel-setup.exe"
  VERBATIM)

add_custom_target(windows-packages DEPENDS ${zip} ${setup})
