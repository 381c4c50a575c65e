# The sine-wave samples the sound-font build reads, made into the build
# folder's data/sfont_res, so `assetbench soundfont build` works from there.
find_program(YX_SOX sox)
if(YX_SOX)
  set(_sf_dir ${CMAKE_BINARY_DIR}/data/sfont_res)
  set(_sf_script ${CMAKE_CURRENT_LIST_DIR}/../../scripts/make_sfont_samples.sh)
  add_custom_command(OUTPUT ${_sf_dir}/sine_4_11.wav
    COMMAND sh ${_sf_script} ${_sf_dir}
    DEPENDS ${_sf_script}
    COMMENT "Making the sound-font sine samples")
  add_custom_target(sfont_samples ALL DEPENDS ${_sf_dir}/sine_4_11.wav)
endif()
