# Functions for a console project built with the YX40 kit. The kit's own
# examples use this same file; a user's project gets it from
#   find_package(YX40 REQUIRED)
#
# yx_add_console_app(NAME SOURCES a.c b.cpp ...)
#     A console application (it defines YxMain). On the PC it links the host
#     port and runs on the runner; in the ARM cross build (the kit's
#     toolchain file) it links the ARM port and becomes NAME.elf.
#
# Asset rules: each runs one of the kit's tools as a build rule with its
# inputs as dependencies, so the build converts in parallel and converts a
# file again only when it or the tool changed. A relative OUTPUT lands in
# the current build folder; a relative input names a file made by an
# earlier rule of this folder, else a file of the source folder.
#
# yx_add_image(OUTPUT x.yxg SOURCE pic.bmp|pic.pcx [PALETTE pal.act]
#              [FRAMES XF YF TOTAL] [OFFSET X Y] [FRAME_SIZE W H] [TEXT])
#     A picture in the console's palette (default: the power-on palette).
# yx_add_sound(OUTPUT x.sef|x.smp|x.sbg SOURCE in.wav|in.mp3|in.mid
#              [MEDIUM card|virtual] [TITLE T] [ARTIST A] [TEXT])
#     A sound effect (.sef, for YxPcmPlay), a song (.sbg, for YxMidiPlay) or
#     an MP3 behind its header (.smp, which the library does not play).
# yx_add_soundfont(OUTPUT x.gmf SF2 f.sf2 [PRESETS BANK:PROGRAM ...])
#     The sound font songs play with (YxMidiFontSet): the presets of a
#     SoundFont 2 file (all without PRESETS), and x.wgmf beside it.
# yx_add_font(OUTPUT x.gft SOURCE raw WIDTH W HEIGHT H COUNT N [FOREIGN] [TEXT])
# yx_add_gxf(OUTPUT x.gxf PROGRAM target|file.elf TITLE T [ICON icon.bmp])
# yx_add_fxe(OUTPUT x.fxe PROGRAM target|file.elf TITLE T ICON icon.bmp
#            [AUTHOR A] [RESERVED R])
# yx_add_package(OUTPUT x.fpk APP NAME VERSION M.N TITLE T DEVELOPER D
#                DATE YYYY-MM-DD [TARGET yx:\path] [PATCH] [DIR folder]
#                [FOLDER sub] [FILES f ...])
#     A package of the folder DIR and/or the FILES (placed in FOLDER).
# yx_add_card(NAME [OUTPUT card.smc] [MAKER samsung|toshiba] SIZE DI_16M
#             [LABEL L] [DIR yx:\dir FILES f ...]... [DEPENDS target ...])
#     A formatted virtual card image holding the files, built by the target
#     NAME (part of the default build). Each DIR takes the FILES next to it.

include_guard(GLOBAL)

set(YX40_SETTINGS_DIR ${CMAKE_BINARY_DIR}/yx40-tool-settings)

function(yx_add_console_app name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "" "SOURCES")
  add_executable(${name} ${A_SOURCES})
  if(YX_TARGET_ARM)
    target_link_libraries(${name} PRIVATE YX40::yxlib)
    set_target_properties(${name} PROPERTIES SUFFIX ".elf")
  else()
    target_link_libraries(${name} PRIVATE YX40::yxhost)
  endif()
endfunction()

# ---- helpers -----------------------------------------------------------------

# The tools run headless, and with a settings folder of their own: what a
# user set up in the workbench windows must not change what the build makes.
function(_yx40_tool_command out tool)
  set(${out} ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=${YX40_SETTINGS_DIR}
      $<TARGET_FILE:YX40::${tool}> PARENT_SCOPE)
endfunction()

# A value that ends in a backslash (the card's root "yx:\") would escape the
# separator after it in a CMake list; an empty generator expression behind
# it keeps it whole up to the command line.
function(_yx40_protect out value)
  set(${out} "${value}$<0:>" PARENT_SCOPE)
endfunction()

function(_yx40_output out path)
  if(NOT IS_ABSOLUTE "${path}")
    set(path ${CMAKE_CURRENT_BINARY_DIR}/${path})
  endif()
  set_property(DIRECTORY APPEND PROPERTY YX40_OUTPUTS ${path})
  set(${out} ${path} PARENT_SCOPE)
endfunction()

function(_yx40_input out path)
  if(NOT IS_ABSOLUTE "${path}")
    get_property(made DIRECTORY PROPERTY YX40_OUTPUTS)
    if("${CMAKE_CURRENT_BINARY_DIR}/${path}" IN_LIST made)
      set(path ${CMAKE_CURRENT_BINARY_DIR}/${path})
    else()
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${path})
    endif()
  endif()
  set(${out} ${path} PARENT_SCOPE)
endfunction()

function(_yx40_inputs out)
  set(list "")
  foreach(p ${ARGN})
    _yx40_input(abs "${p}")
    list(APPEND list ${abs})
  endforeach()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

function(_yx40_require prefix fn)
  foreach(key ${ARGN})
    if("${${prefix}_${key}}" STREQUAL "")
      message(FATAL_ERROR "${fn}: ${key} is missing")
    endif()
  endforeach()
endfunction()

# Every asset of a folder is part of the default build, also one that no
# card or package takes.
function(_yx40_collect output)
  get_property(pending DIRECTORY PROPERTY YX40_ASSETS)
  set_property(DIRECTORY APPEND PROPERTY YX40_ASSETS ${output})
  if(NOT pending)
    cmake_language(DEFER CALL _yx40_assets_target)
  endif()
endfunction()

function(_yx40_assets_target)
  get_property(assets DIRECTORY PROPERTY YX40_ASSETS)
  string(MD5 id "${CMAKE_CURRENT_BINARY_DIR}")
  string(SUBSTRING ${id} 0 8 id)
  add_custom_target(yx40_assets_${id} ALL DEPENDS ${assets})
endfunction()

# An ELF program: a target of this build, or a file.
function(_yx40_program out_file out_deps program)
  if(TARGET ${program})
    set(${out_file} $<TARGET_FILE:${program}> PARENT_SCOPE)
    set(${out_deps} ${program} PARENT_SCOPE)
  else()
    _yx40_input(file ${program})
    set(${out_file} ${file} PARENT_SCOPE)
    set(${out_deps} ${file} PARENT_SCOPE)
  endif()
endfunction()

# ---- asset rules -----------------------------------------------------------------

# One `assetbench KIND export` as a build rule from SRC to DST. The output is
# made afresh: an exporter asks before it overwrites a file, and the font
# exporter adds to an existing one.
function(_yx40_export_rule kind label src dst)
  cmake_parse_arguments(PARSE_ARGV 4 R "" "" "OPTIONS;DEPENDS")
  _yx40_tool_command(ab assetbench)
  get_filename_component(name ${dst} NAME)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${dst}
    COMMAND ${ab} ${kind} export ${R_OPTIONS} ${src} -o ${dst}
    DEPENDS ${src} ${R_DEPENDS} YX40::assetbench
    COMMENT "${label} ${name}" VERBATIM)
  _yx40_collect(${dst})
endfunction()

function(yx_add_image)
  cmake_parse_arguments(PARSE_ARGV 0 A "TEXT" "OUTPUT;SOURCE;PALETTE" "FRAMES;OFFSET;FRAME_SIZE")
  _yx40_require(A yx_add_image OUTPUT SOURCE)
  if(NOT A_PALETTE)
    set(A_PALETTE ${YX40_DEFAULT_PALETTE})
  endif()
  _yx40_input(src ${A_SOURCE})
  _yx40_input(pal ${A_PALETTE})
  _yx40_output(dst ${A_OUTPUT})
  set(opts --palette ${pal})
  foreach(o FRAMES OFFSET FRAME_SIZE)
    if(A_${o})
      string(TOLOWER ${o} flag)
      string(REPLACE "_" "-" flag ${flag})
      list(APPEND opts --${flag} ${A_${o}})
    endif()
  endforeach()
  if(A_TEXT)
    list(APPEND opts --text)
  endif()
  _yx40_export_rule(image Image ${src} ${dst} OPTIONS ${opts} DEPENDS ${pal})
endfunction()

function(yx_add_sound)
  cmake_parse_arguments(PARSE_ARGV 0 A "TEXT" "OUTPUT;SOURCE;MEDIUM;TITLE;ARTIST" "")
  _yx40_require(A yx_add_sound OUTPUT SOURCE)
  _yx40_input(src ${A_SOURCE})
  _yx40_output(dst ${A_OUTPUT})
  set(opts "")
  foreach(o MEDIUM TITLE ARTIST)
    if(DEFINED A_${o})
      string(TOLOWER ${o} flag)
      list(APPEND opts --${flag} ${A_${o}})
    endif()
  endforeach()
  if(A_TEXT)
    list(APPEND opts --text)
  endif()
  _yx40_export_rule(sound Sound ${src} ${dst} OPTIONS ${opts})
endfunction()

function(yx_add_soundfont)
  cmake_parse_arguments(PARSE_ARGV 0 A "" "OUTPUT;SF2" "PRESETS")
  _yx40_require(A yx_add_soundfont OUTPUT SF2)
  _yx40_input(src ${A_SF2})
  _yx40_output(dst ${A_OUTPUT})
  _yx40_tool_command(ab assetbench)
  set(opts "")
  foreach(p ${A_PRESETS})
    list(APPEND opts --preset ${p})
  endforeach()
  get_filename_component(name ${dst} NAME)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${ab} soundfont build --sf2 ${src} -o ${dst} ${opts}
    DEPENDS ${src} YX40::assetbench
    COMMENT "Sound font ${name}" VERBATIM)
  _yx40_collect(${dst})
endfunction()

function(yx_add_font)
  cmake_parse_arguments(PARSE_ARGV 0 A "TEXT;FOREIGN" "OUTPUT;SOURCE;WIDTH;HEIGHT;COUNT" "")
  _yx40_require(A yx_add_font OUTPUT SOURCE WIDTH HEIGHT COUNT)
  _yx40_input(src ${A_SOURCE})
  _yx40_output(dst ${A_OUTPUT})
  set(opts --width ${A_WIDTH} --height ${A_HEIGHT} --count ${A_COUNT})
  if(A_FOREIGN)
    list(APPEND opts --foreign)
  endif()
  if(A_TEXT)
    list(APPEND opts --text)
  endif()
  _yx40_export_rule(font Font ${src} ${dst} OPTIONS ${opts})
endfunction()

function(yx_add_gxf)
  cmake_parse_arguments(PARSE_ARGV 0 A "" "OUTPUT;PROGRAM;TITLE;ICON" "")
  _yx40_require(A yx_add_gxf OUTPUT PROGRAM TITLE)
  _yx40_program(elf deps ${A_PROGRAM})
  _yx40_output(dst ${A_OUTPUT})
  set(opts --title ${A_TITLE} --axf ${elf})
  if(A_ICON)
    _yx40_input(icon ${A_ICON})
    list(APPEND opts --icon ${icon})
    list(APPEND deps ${icon})
  endif()
  _yx40_tool_command(ab assetbench)
  get_filename_component(name ${dst} NAME)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${ab} gxf ${opts} -o ${dst}
    DEPENDS ${deps} YX40::assetbench
    COMMENT "GXF ${name}" VERBATIM)
  _yx40_collect(${dst})
endfunction()

# The FXE packs the program's plain memory image behind the header the
# console's loader reads (fxe_image.py), not the ELF file.
function(yx_add_fxe)
  cmake_parse_arguments(PARSE_ARGV 0 A "" "OUTPUT;PROGRAM;TITLE;ICON;AUTHOR;RESERVED" "")
  _yx40_require(A yx_add_fxe OUTPUT PROGRAM TITLE ICON)
  _yx40_program(elf deps ${A_PROGRAM})
  _yx40_input(icon ${A_ICON})
  _yx40_output(dst ${A_OUTPUT})
  if(YX_TARGET_ARM AND CMAKE_OBJCOPY)
    set(YX40_ARM_OBJCOPY ${CMAKE_OBJCOPY})
  endif()
  find_program(YX40_ARM_OBJCOPY arm-none-eabi-objcopy)
  find_program(YX40_PYTHON3 python3)
  if(NOT YX40_ARM_OBJCOPY OR NOT YX40_PYTHON3)
    message(FATAL_ERROR "yx_add_fxe: needs arm-none-eabi-objcopy and python3")
  endif()
  set(opts --title ${A_TITLE} --icon ${icon})
  foreach(o AUTHOR RESERVED)
    if(DEFINED A_${o})
      string(TOLOWER ${o} flag)
      list(APPEND opts --${flag} ${A_${o}})
    endif()
  endforeach()
  _yx40_tool_command(sw stampwright)
  get_filename_component(name ${dst} NAME)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${YX40_ARM_OBJCOPY} -O binary ${elf} ${dst}.mem
    COMMAND ${YX40_PYTHON3} ${YX40_FXE_IMAGE} ${elf} ${dst}.mem ${dst}.bin
    COMMAND ${sw} --axf ${dst}.bin ${opts} -o ${dst}
    BYPRODUCTS ${dst}.mem ${dst}.bin
    DEPENDS ${deps} ${icon} ${YX40_FXE_IMAGE} YX40::stampwright
    COMMENT "FXE ${name}" VERBATIM)
  _yx40_collect(${dst})
endfunction()

function(yx_add_package)
  cmake_parse_arguments(PARSE_ARGV 0 A "PATCH" "OUTPUT;APP;VERSION;TITLE;DEVELOPER;DATE;TARGET;DIR;FOLDER" "FILES")
  _yx40_require(A yx_add_package OUTPUT APP VERSION TITLE DEVELOPER DATE)
  _yx40_output(dst ${A_OUTPUT})
  _yx40_inputs(files ${A_FILES})
  set(stage ${dst}.tree)
  set(fill "")
  set(deps ${files})
  if(A_DIR)
    _yx40_input(dir ${A_DIR})
    file(GLOB_RECURSE dir_files CONFIGURE_DEPENDS ${dir}/*)
    list(APPEND deps ${dir_files})
    list(APPEND fill COMMAND ${CMAKE_COMMAND} -E copy_directory ${dir} ${stage})
  endif()
  if(files)
    set(into ${stage})
    if(A_FOLDER)
      set(into ${stage}/${A_FOLDER})
    endif()
    list(APPEND fill COMMAND ${CMAKE_COMMAND} -E make_directory ${into}
                     COMMAND ${CMAKE_COMMAND} -E copy ${files} ${into})
  endif()
  set(opts --app ${A_APP} --version ${A_VERSION} --title ${A_TITLE} --developer ${A_DEVELOPER}
      --date ${A_DATE})
  if(DEFINED A_TARGET)
    _yx40_protect(target "${A_TARGET}")
    list(APPEND opts --target "${target}")
  endif()
  if(A_PATCH)
    list(APPEND opts --patch)
  endif()
  _yx40_tool_command(pw packwright)
  get_filename_component(name ${dst} NAME)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    ${fill}
    COMMAND ${pw} make ${opts} ${stage} -o ${dst}
    DEPENDS ${deps} YX40::packwright
    COMMENT "Package ${name}" VERBATIM)
  _yx40_collect(${dst})
endfunction()

# The folders to create for a card path, outermost first: yx:\a\b gives
# yx:\a and yx:\a\b; the root gives none.
function(_yx40_card_parents out path)
  string(REGEX REPLACE "^yx:\\\\?" "" rest "${path}")
  string(REGEX REPLACE "\\\\$" "" rest "${rest}")
  set(list "")
  if(NOT rest STREQUAL "")
    string(REPLACE "\\" ";" parts "${rest}")
    set(at "yx:")
    foreach(p ${parts})
      set(at "${at}\\${p}")
      list(APPEND list "${at}")
    endforeach()
  endif()
  set(${out} "${list}" PARENT_SCOPE)
endfunction()

function(yx_add_card name)
  set(keys OUTPUT MAKER SIZE LABEL)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "${keys}" "DEPENDS;DIR;FILES")
  # DIR and FILES pairs, in the order given: a DIR takes the FILES before
  # or after it, files before any DIR go to the root. The arguments are
  # read one by one, as a list would merge "yx:\" with what follows.
  set(n 0)
  set(have_dir OFF)
  set(have_files OFF)
  set(mode "")
  math(EXPR last_arg "${ARGC} - 1")
  foreach(k RANGE 1 ${last_arg})
    set(arg "${ARGV${k}}")
    if(arg IN_LIST keys OR arg STREQUAL "DEPENDS")
      set(mode SKIP)
    elseif(arg STREQUAL "DIR" OR arg STREQUAL "FILES")
      if((arg STREQUAL "DIR" AND have_dir) OR (arg STREQUAL "FILES" AND have_files))
        math(EXPR n "${n} + 1")
        set(have_dir OFF)
        set(have_files OFF)
      endif()
      set(mode ${arg})
      if(arg STREQUAL "DIR")
        set(have_dir ON)
      else()
        set(have_files ON)
      endif()
    elseif(mode STREQUAL "DIR")
      set(dir_${n} "${arg}")
    elseif(mode STREQUAL "FILES")
      list(APPEND files_${n} "${arg}")
    endif()
  endforeach()
  _yx40_require(A yx_add_card SIZE)
  if(NOT A_MAKER)
    set(A_MAKER samsung)
  endif()
  if(NOT A_OUTPUT)
    set(A_OUTPUT ${name}.smc)
  endif()
  _yx40_output(card ${A_OUTPUT})
  set(tmp ${card}.part)
  _yx40_tool_command(ab assetbench)
  set(format_opts "")
  if(DEFINED A_LABEL)
    set(format_opts --label ${A_LABEL})
  endif()
  set(steps
    COMMAND ${CMAKE_COMMAND} -E rm -f ${tmp}
    COMMAND ${ab} card create --maker ${A_MAKER} --model ${A_SIZE} ${tmp}
    COMMAND ${ab} card format --image ${tmp} ${format_opts})
  set(deps "")
  set(made_dirs "")
  foreach(i RANGE ${n})
    if("${files_${i}}" STREQUAL "")
      continue()
    endif()
    if(NOT DEFINED dir_${i})
      set(dir_${i} "yx:\\")
    endif()
    _yx40_card_parents(parents "${dir_${i}}")
    foreach(d ${parents})
      if(NOT d IN_LIST made_dirs)
        list(APPEND steps COMMAND ${ab} card mkdir --image ${tmp} ${d})
        list(APPEND made_dirs ${d})
      endif()
    endforeach()
    _yx40_inputs(files ${files_${i}})
    list(APPEND deps ${files})
    _yx40_protect(dir "${dir_${i}}")
    list(APPEND steps COMMAND ${ab} card put --image ${tmp} "${dir}" ${files})
  endforeach()
  add_custom_command(OUTPUT ${card}
    ${steps}
    COMMAND ${CMAKE_COMMAND} -E rename ${tmp} ${card}
    DEPENDS ${deps} ${A_DEPENDS} YX40::assetbench
    COMMENT "Card ${name}" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${card})
endfunction()
