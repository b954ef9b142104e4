# Builds the interface with Vite into DIST_DIR, lists every file of it plus the icon in a GResource
# description, and compiles that into C source (OUTPUT). Run by the build as `cmake -P`.
if(NOT EXISTS ${INTERFACE_DIR}/node_modules)
  message(FATAL_ERROR
    "interface/node_modules is missing, so the interface cannot be built.\n"
    "Install the npm dependencies first: bash scripts/setup.sh (or: cd interface && npm ci).")
endif()

execute_process(
  COMMAND ${NPX} --no-install vite build --logLevel warn --outDir ${DIST_DIR} --emptyOutDir
  WORKING_DIRECTORY ${INTERFACE_DIR}
  RESULT_VARIABLE vite_status)
if(NOT vite_status EQUAL 0)
  message(FATAL_ERROR "The Vite build of interface/ failed (status ${vite_status}).")
endif()
if(NOT EXISTS ${DIST_DIR}/index.html)
  message(FATAL_ERROR "The Vite build wrote no index.html into ${DIST_DIR}.")
endif()

file(GLOB_RECURSE dist_files RELATIVE ${DIST_DIR} ${DIST_DIR}/*)
list(REMOVE_ITEM dist_files favicon.ico)  # the icon comes from assets/
list(SORT dist_files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/com/quillmoor/tarn/app\">\n")
foreach(file IN LISTS dist_files)
  string(APPEND xml "    <file>${file}</file>\n")
endforeach()
string(APPEND xml "    <file>favicon.ico</file>\n  </gresource>\n</gresources>\n")
get_filename_component(FAVICON_DIR ${FAVICON} DIRECTORY)
get_filename_component(out_dir ${OUTPUT} DIRECTORY)
file(WRITE ${out_dir}/tarn.gresource.xml "${xml}")

execute_process(
  COMMAND ${GLIB_COMPILE_RESOURCES} --generate-source --target=${OUTPUT}
    --sourcedir=${DIST_DIR} --sourcedir=${FAVICON_DIR} ${out_dir}/tarn.gresource.xml
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed (status ${status}).")
endif()
