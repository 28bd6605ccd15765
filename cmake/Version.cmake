# The product version that every program and library carries in its VERSIONINFO resource, and
# the application manifest of the programs that must run with administrator rights.
set(TRAZZLE_VERSION 1.0.0.0)

# trazzle_version_resource(TARGET "description" "File.exe"): adds a VERSIONINFO resource with
# TRAZZLE_VERSION as file and product version.
function(trazzle_version_resource target description file_name)
  string(REPLACE "." "," TRAZZLE_VERSION_COMMAS ${TRAZZLE_VERSION})
  set(TRAZZLE_FILE_DESCRIPTION ${description})
  set(TRAZZLE_ORIGINAL_FILE_NAME ${file_name})
  set(TRAZZLE_FILE_TYPE VFT_APP)
  if(file_name MATCHES "\\.[dD][lL][lL]$")
    set(TRAZZLE_FILE_TYPE VFT_DLL)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# trazzle_admin_manifest(TARGET): adds the application manifest that asks for administrator
# rights and names the supported Windows versions.
function(trazzle_admin_manifest target)
  set(TRAZZLE_MANIFEST_FILE ${PROJECT_SOURCE_DIR}/cmake/AdminManifest.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/AdminManifest.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${TRAZZLE_MANIFEST_FILE})
endfunction()
