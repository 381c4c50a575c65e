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
# Each rule prints nothing when it succeeds (what the tool said is kept in
# OUTPUT.log) and the tool's message when it fails; a wrong argument stops
# the configure step.
#
# yx_add_image(OUTPUT x.yxg SOURCE pic.bmp|pic.pcx [PALETTE pal.act]
#              [FRAMES XF YF TOTAL] [OFFSET X Y] [FRAME_SIZE W H] [TEXT]
#              [QUANTIZE] [HEADER picture.h])
#     A picture in the console's palette (default: the power-on palette).
#     QUANTIZE also takes 1-, 4-, 24- and 32-bit BMPs and 24-bit PCXs (each
#     pixel the nearest palette colour). HEADER writes a C header into the
#     build folder (on the include path of the folder's programs) with the
#     picture's numbers: PICTURE_WIDTH, _HEIGHT, _LINE_BYTES, _FRAME_BYTES,
#     _FRAMES, _BYTES (the pixel bytes after the file's 8-byte header) ...
# yx_add_sound(OUTPUT x.sef|x.smp|x.sbg SOURCE in.wav|in.mp3|in.mid
#              [MEDIUM card|virtual] [TITLE T] [ARTIST A] [TEXT]
#              [RATE 11025|22050|44100] [CHANNELS 1|2] [HEADER sound.h])
#     A WAV whose rate or channels differ from RATE and CHANNELS is
#     converted at build time (resampled, mixed down or spread to both
#     sides); one the build cannot convert (not 8- or 16-bit PCM) is
#     refused with the reason. The samples play at the output format's rate
#     (YxPcmInit): declare the game's. HEADER (WAV only) writes SOUND_RATE,
#     _BITS, _CHANNELS, _FRAMES, _MILLISECONDS, _BYTES (YxPcmPlay's size),
#     _PCM_FORMAT and _PCM_BITS.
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
#             [LABEL L] [DIR yx:\dir FILES f [AS NAME.EXT] ...]...
#             [DEPENDS target ...])
#     A formatted virtual card image holding the files, built by the target
#     NAME (part of the default build). Each DIR takes the FILES next to it;
#     AS after a file stores it under another 8.3 name. The card is made
#     afresh at each build: run games on the play copy, NAME-play.smc
#     (target NAME_play): made once from the card, then at each build
#     brought up to date with the rebuilt files (card put --replace) while
#     every other file on it, the game's saves, stays. Delete it to start
#     from the card again.
#
# yx_add_replay_test(NAME PROGRAM target [CARD card_target|card.smc]
#                    KEYS rec.keys EXPECT screen.png [EXPECT_WAV sound.wav]
#                    [TICKS n])
#     A CTest test: the program replays the key script (recorded in the
#     window with --record) on a fresh copy of the card and must end on the
#     expected screen, pixel for pixel (and play the expected sound, byte for
#     byte). A failing run leaves screen.actual.png and screen.diff.png (the
#     differing pixels in red) beside the expected picture, and
#     sound.actual.wav; with YX_UPDATE_EXPECTED=1 in the environment the run
#     is accepted as the new expected screen and sound. Host builds only.

include_guard(GLOBAL)
set(_YX40_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

set(YX40_SETTINGS_DIR ${CMAKE_BINARY_DIR}/yx40-tool-settings)

function(yx_add_console_app name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "" "SOURCES")
  add_executable(${name} ${A_SOURCES})
  if(YX_TARGET_ARM)
    target_link_libraries(${name} PRIVATE YX40::yxlib)
    set_target_properties(${name} PROPERTIES SUFFIX ".elf")
    # In the kit's own tree a changed memory map links the programs again.
    if(YX40_ARM_LINKER_SCRIPT)
      set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${YX40_ARM_LINKER_SCRIPT})
    endif()
  else()
    target_link_libraries(${name} PRIVATE YX40::yxhost)
  endif()
  # The folder's asset headers are made before its programs compile.
  set_property(DIRECTORY APPEND PROPERTY YX40_APPS ${name})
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
  # The programs wait for the headers only: other assets (a GXF of the
  # program) wait for the programs.
  get_property(headers DIRECTORY PROPERTY YX40_HEADERS)
  get_property(apps DIRECTORY PROPERTY YX40_APPS)
  if(headers)
    add_custom_target(yx40_headers_${id} DEPENDS ${headers})
    foreach(app ${apps})
      add_dependencies(${app} yx40_headers_${id})
    endforeach()
  endif()
endfunction()

# COMMAND words that run a tool quietly: its output goes to LOG and is shown
# only when it fails.
function(_yx40_quiet out log)
  set(${out} sh -c "\"$@\" > \"$0\" 2>&1 || (cat \"$0\" >&2 && exit 1)" ${log} PARENT_SCOPE)
endfunction()

# Arguments a rule does not know stop the configure step.
function(_yx40_no_extra fn)
  if(ARGN)
    message(FATAL_ERROR "${fn}: unknown arguments: ${ARGN}")
  endif()
endfunction()

# VALUE must be one of the CHOICES.
function(_yx40_one_of fn what value)
  if(NOT "${value}" IN_LIST ARGN)
    string(REPLACE ";" ", " choices "${ARGN}")
    message(FATAL_ERROR "${fn}: ${what} is '${value}'; it takes ${choices}")
  endif()
endfunction()

# A list of COUNT whole numbers.
function(_yx40_numbers fn what count)
  list(LENGTH ARGN n)
  set(bad OFF)
  foreach(v ${ARGN})
    if(NOT v MATCHES "^[0-9]+$")
      set(bad ON)
    endif()
  endforeach()
  if(NOT n EQUAL count OR bad)
    message(FATAL_ERROR "${fn}: ${what} takes ${count} whole numbers, not '${ARGN}'")
  endif()
endfunction()

# The source's extension must be one of EXTS (lower case).
function(_yx40_source_kind fn path)
  get_filename_component(ext "${path}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  if(NOT ext IN_LIST ARGN)
    string(REPLACE ";" " " exts "${ARGN}")
    message(FATAL_ERROR "${fn}: SOURCE ${path} is not one of ${exts}")
  endif()
endfunction()

find_program(YX40_PYTHON3 python3)
set(YX40_ASSETS_PY ${CMAKE_CURRENT_LIST_DIR}/yx40_assets.py)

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
# With BEFORE, commands that run first (and the export reads FROM instead
# of SRC); with AFTER and HEADER, commands that run after it and the header
# they write.
function(_yx40_export_rule kind label src dst)
  cmake_parse_arguments(PARSE_ARGV 4 R "" "FROM;HEADER" "OPTIONS;DEPENDS;BEFORE;AFTER;BYPRODUCTS")
  _yx40_tool_command(ab assetbench)
  _yx40_quiet(quiet ${dst}.log)
  get_filename_component(name ${dst} NAME)
  if(NOT R_FROM)
    set(R_FROM ${src})
  endif()
  set(outputs ${dst})
  if(R_HEADER)
    list(APPEND outputs ${R_HEADER})
  endif()
  add_custom_command(OUTPUT ${outputs}
    ${R_BEFORE}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${dst}
    COMMAND ${quiet} ${ab} ${kind} export ${R_OPTIONS} ${R_FROM} -o ${dst}
    ${R_AFTER}
    BYPRODUCTS ${dst}.log ${R_BYPRODUCTS}
    DEPENDS ${src} ${R_DEPENDS} YX40::assetbench
    COMMENT "${label} ${name}" VERBATIM)
  _yx40_collect(${dst})
  if(R_HEADER)
    _yx40_collect(${R_HEADER})
    set_property(DIRECTORY APPEND PROPERTY YX40_HEADERS ${R_HEADER})
    get_filename_component(dir ${R_HEADER} DIRECTORY)
    include_directories(${dir})
  endif()
endfunction()

# The header a rule writes: in the build folder unless given with a path.
function(_yx40_header out fn path)
  if(NOT YX40_PYTHON3)
    message(FATAL_ERROR "${fn}: HEADER needs python3")
  endif()
  _yx40_output(h ${path})
  set(${out} ${h} PARENT_SCOPE)
endfunction()

function(yx_add_image)
  cmake_parse_arguments(PARSE_ARGV 0 A "TEXT;QUANTIZE" "OUTPUT;SOURCE;PALETTE;HEADER" "FRAMES;OFFSET;FRAME_SIZE")
  _yx40_require(A yx_add_image OUTPUT SOURCE)
  _yx40_no_extra(yx_add_image ${A_UNPARSED_ARGUMENTS})
  _yx40_source_kind(yx_add_image ${A_SOURCE} .bmp .pcx)
  if(DEFINED A_FRAMES)
    _yx40_numbers(yx_add_image FRAMES 3 ${A_FRAMES})
  endif()
  if(DEFINED A_OFFSET)
    _yx40_numbers(yx_add_image OFFSET 2 ${A_OFFSET})
  endif()
  if(DEFINED A_FRAME_SIZE)
    _yx40_numbers(yx_add_image FRAME_SIZE 2 ${A_FRAME_SIZE})
  endif()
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
  if(A_QUANTIZE)
    list(APPEND opts --quantize)
  endif()
  set(header_args "")
  if(A_HEADER)
    if(A_TEXT)
      message(FATAL_ERROR "yx_add_image: HEADER describes the binary .yxg; it does not go with TEXT")
    endif()
    _yx40_header(h yx_add_image ${A_HEADER})
    set(fw -)
    set(fh -)
    set(count -)
    if(A_FRAME_SIZE)
      list(GET A_FRAME_SIZE 0 fw)
      list(GET A_FRAME_SIZE 1 fh)
    endif()
    if(A_FRAMES)
      list(GET A_FRAMES 2 count)
    endif()
    set(header_args HEADER ${h}
      AFTER COMMAND ${YX40_PYTHON3} ${YX40_ASSETS_PY} image-header ${dst} ${src} ${h} ${fw} ${fh} ${count}
      DEPENDS ${YX40_ASSETS_PY})
  endif()
  _yx40_export_rule(image Image ${src} ${dst} OPTIONS ${opts} DEPENDS ${pal} ${header_args})
endfunction()

function(yx_add_sound)
  cmake_parse_arguments(PARSE_ARGV 0 A "TEXT" "OUTPUT;SOURCE;MEDIUM;TITLE;ARTIST;RATE;CHANNELS;HEADER" "")
  _yx40_require(A yx_add_sound OUTPUT SOURCE)
  _yx40_no_extra(yx_add_sound ${A_UNPARSED_ARGUMENTS})
  _yx40_source_kind(yx_add_sound ${A_SOURCE} .wav .mp3 .mid)
  if(DEFINED A_MEDIUM)
    _yx40_one_of(yx_add_sound MEDIUM "${A_MEDIUM}" card virtual)
  endif()
  if(DEFINED A_RATE)
    _yx40_one_of(yx_add_sound RATE "${A_RATE}" 11025 22050 44100)
  endif()
  if(DEFINED A_CHANNELS)
    _yx40_one_of(yx_add_sound CHANNELS "${A_CHANNELS}" 1 2)
  endif()
  get_filename_component(ext "${A_SOURCE}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  if((DEFINED A_RATE OR DEFINED A_CHANNELS OR A_HEADER) AND NOT ext STREQUAL ".wav")
    message(FATAL_ERROR "yx_add_sound: RATE, CHANNELS and HEADER are for WAV sources, not ${A_SOURCE}")
  endif()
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
  set(extra "")
  if(ext STREQUAL ".wav" AND (DEFINED A_RATE OR DEFINED A_CHANNELS OR A_HEADER))
    if(NOT YX40_PYTHON3)
      message(FATAL_ERROR "yx_add_sound: RATE, CHANNELS and HEADER need python3")
    endif()
    set(rate -)
    set(channels -)
    if(DEFINED A_RATE)
      set(rate ${A_RATE})
    endif()
    if(DEFINED A_CHANNELS)
      set(channels ${A_CHANNELS})
    endif()
    set(fitted ${dst}.fit.wav)
    set(extra FROM ${fitted} BYPRODUCTS ${fitted} DEPENDS ${YX40_ASSETS_PY}
      BEFORE COMMAND ${YX40_PYTHON3} ${YX40_ASSETS_PY} wav-fit ${src} ${fitted} ${rate} ${channels})
    if(A_HEADER)
      if(A_TEXT)
        message(FATAL_ERROR "yx_add_sound: HEADER describes the binary .sef; it does not go with TEXT")
      endif()
      _yx40_header(h yx_add_sound ${A_HEADER})
      list(APPEND extra HEADER ${h} AFTER COMMAND ${YX40_PYTHON3} ${YX40_ASSETS_PY} sound-header ${dst} ${fitted} ${h})
    endif()
  endif()
  _yx40_export_rule(sound Sound ${src} ${dst} OPTIONS ${opts} ${extra})
endfunction()

function(yx_add_soundfont)
  cmake_parse_arguments(PARSE_ARGV 0 A "" "OUTPUT;SF2" "PRESETS")
  _yx40_require(A yx_add_soundfont OUTPUT SF2)
  _yx40_no_extra(yx_add_soundfont ${A_UNPARSED_ARGUMENTS})
  _yx40_source_kind(yx_add_soundfont ${A_SF2} .sf2)
  _yx40_input(src ${A_SF2})
  _yx40_output(dst ${A_OUTPUT})
  _yx40_tool_command(ab assetbench)
  set(opts "")
  foreach(p ${A_PRESETS})
    if(NOT p MATCHES "^[0-9]+:[0-9]+$")
      message(FATAL_ERROR "yx_add_soundfont: PRESETS takes BANK:PROGRAM, not '${p}'")
    endif()
    list(APPEND opts --preset ${p})
  endforeach()
  _yx40_quiet(quiet ${dst}.log)
  get_filename_component(name ${dst} NAME)
  string(REGEX REPLACE "\\.gmf$" "" editing ${dst})
  add_custom_command(OUTPUT ${dst}
    COMMAND ${quiet} ${ab} soundfont build --sf2 ${src} -o ${dst} ${opts}
    BYPRODUCTS ${dst}.log ${editing}.wgmf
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
  _yx40_quiet(quiet ${dst}.log)
  get_filename_component(name ${dst} NAME)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${quiet} ${ab} gxf ${opts} -o ${dst}
    BYPRODUCTS ${dst}.log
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
  _yx40_quiet(quiet ${dst}.log)
  get_filename_component(name ${dst} NAME)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${YX40_ARM_OBJCOPY} -O binary ${elf} ${dst}.mem
    COMMAND ${YX40_PYTHON3} ${YX40_FXE_IMAGE} ${elf} ${dst}.mem ${dst}.bin
    COMMAND ${quiet} ${sw} --axf ${dst}.bin ${opts} -o ${dst}
    BYPRODUCTS ${dst}.mem ${dst}.bin ${dst}.log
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
  _yx40_quiet(quiet ${dst}.log)
  get_filename_component(name ${dst} NAME)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
    ${fill}
    COMMAND ${quiet} ${pw} make ${opts} ${stage} -o ${dst}
    BYPRODUCTS ${dst}.log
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

# Words of a command as bracket arguments of a CMake script: any text,
# backslashes ("yx:\") included, stays as it is.
function(_yx40_script_words out)
  set(text "")
  foreach(w ${ARGN})
    string(APPEND text " [==[${w}]==]")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# An 8.3 name as the card stores it: at most 8 characters, a dot, at most 3
# (checked for plain ASCII names; others are left to the tool).
function(_yx40_check_83 fn what name)
  if(NOT name MATCHES "^[ -~]*$")
    return()
  endif()
  string(FIND "${name}" "." dot)
  if(dot EQUAL -1)
    set(stem "${name}")
    set(ext "")
  else()
    string(SUBSTRING "${name}" 0 ${dot} stem)
    math(EXPR after "${dot} + 1")
    string(SUBSTRING "${name}" ${after} -1 ext)
  endif()
  string(LENGTH "${stem}" ls)
  string(LENGTH "${ext}" le)
  if(ls EQUAL 0 OR ls GREATER 8 OR le GREATER 3 OR ext MATCHES "[.]" OR name MATCHES "[ \\\\/]"
     OR (dot GREATER -1 AND le EQUAL 0))
    message(FATAL_ERROR "${fn}: ${what} '${name}' is not an 8.3 name: give it another with AS NAME.EXT")
  endif()
endfunction()

function(yx_add_card name)
  set(keys OUTPUT MAKER SIZE LABEL)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "${keys}" "DEPENDS;DIR;FILES")
  # DIR and FILES pairs, in the order given: a DIR takes the FILES before
  # or after it, files before any DIR go to the root; AS renames the file
  # before it. The arguments are read one by one, as a list would merge
  # "yx:\" with what follows.
  set(n 0)
  set(have_dir OFF)
  set(have_files OFF)
  set(mode "")
  math(EXPR last_arg "${ARGC} - 1")
  foreach(k RANGE 1 ${last_arg})
    set(arg "${ARGV${k}}")
    if(arg IN_LIST keys OR arg STREQUAL "DEPENDS")
      set(mode SKIP)
    elseif(arg STREQUAL "AS")
      if(NOT mode STREQUAL "FILES" OR "${files_${n}}" STREQUAL "")
        message(FATAL_ERROR "yx_add_card: AS names the file before it; there is none")
      endif()
      set(mode AS)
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
      list(APPEND as_${n} "-")
    elseif(mode STREQUAL "AS")
      _yx40_check_83(yx_add_card "AS name" "${arg}")
      list(POP_BACK as_${n})
      list(APPEND as_${n} "${arg}")
      set(mode FILES)
    endif()
  endforeach()
  _yx40_require(A yx_add_card SIZE)
  _yx40_one_of(yx_add_card SIZE "${A_SIZE}" DI_1M DI_2M DI_4M DI_8M DI_16M DI_32M DI_64M DI_128M)
  if(NOT A_MAKER)
    set(A_MAKER samsung)
  endif()
  _yx40_one_of(yx_add_card MAKER "${A_MAKER}" samsung toshiba)
  if(NOT A_OUTPUT)
    set(A_OUTPUT ${name}.smc)
  endif()
  _yx40_output(card ${A_OUTPUT})
  set(tmp ${card}.part)
  _yx40_tool_command(ab assetbench)
  _yx40_quiet(quiet ${card}.log)
  set(format_opts "")
  if(DEFINED A_LABEL)
    set(format_opts --label ${A_LABEL})
  endif()
  set(steps
    COMMAND ${CMAKE_COMMAND} -E rm -f ${tmp}
    COMMAND ${quiet} ${ab} card create --maker ${A_MAKER} --model ${A_SIZE} ${tmp}
    COMMAND ${quiet} ${ab} card format --image ${tmp} ${format_opts})
  set(deps "")
  set(made_dirs "")
  set(play_steps "")  # the same puts, as a script, for the play copy
  set(keep "RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err")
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
        list(APPEND steps COMMAND ${quiet} ${ab} card mkdir --image ${tmp} ${d})
        list(APPEND made_dirs ${d})
        _yx40_script_words(words ${ab} card mkdir --image @PLAY@ ${d})
        string(APPEND play_steps "execute_process(COMMAND${words} OUTPUT_QUIET ERROR_QUIET)\n")
      endif()
    endforeach()
    _yx40_inputs(files ${files_${i}})
    list(APPEND deps ${files})
    _yx40_protect(dir "${dir_${i}}")
    set(plain "")
    set(j 0)
    foreach(f ${files})
      list(GET as_${i} ${j} as)
      math(EXPR j "${j} + 1")
      if(as STREQUAL "-")
        get_filename_component(base "${f}" NAME)
        _yx40_check_83(yx_add_card "file" "${base}")
        list(APPEND plain ${f})
        continue()
      endif()
      list(APPEND steps COMMAND ${quiet} ${ab} card put --image ${tmp} --as ${as} "${dir}" ${f})
      _yx40_script_words(words ${ab} card put --image @PLAY@ --replace --as ${as} "${dir_${i}}" ${f})
      string(APPEND play_steps "execute_process(COMMAND${words} ${keep})\n_yx40_check()\n")
    endforeach()
    if(plain)
      list(APPEND steps COMMAND ${quiet} ${ab} card put --image ${tmp} "${dir}" ${plain})
      _yx40_script_words(words ${ab} card put --image @PLAY@ --replace "${dir_${i}}" ${plain})
      string(APPEND play_steps "execute_process(COMMAND${words} ${keep})\n_yx40_check()\n")
    endif()
  endforeach()
  add_custom_command(OUTPUT ${card}
    ${steps}
    COMMAND ${CMAKE_COMMAND} -E rename ${tmp} ${card}
    BYPRODUCTS ${card}.log
    DEPENDS ${deps} ${A_DEPENDS} YX40::assetbench
    COMMENT "Card ${name}" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${card})
  set_target_properties(${name} PROPERTIES YX40_CARD_FILE ${card})

  # The play copy: the card once, then only the rebuilt files replaced, so
  # what the game saved on it stays across builds.
  set(play ${CMAKE_CURRENT_BINARY_DIR}/${name}-play.smc)
  string(REPLACE "@PLAY@" "${play}" play_steps "${play_steps}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}-play.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "# Brings the play copy of ${name} up to date (yx_add_card).
set(card [==[${card}]==])
set(play [==[${play}]==])
if(NOT EXISTS \"\${play}\")
  execute_process(COMMAND \"\${CMAKE_COMMAND}\" -E copy \"\${card}\" \"\${play}\" RESULT_VARIABLE copied)
  if(NOT copied EQUAL 0)
    message(FATAL_ERROR \"cannot copy \${card} to \${play}\")
  endif()
  return()
endif()
macro(_yx40_check)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR \"\${out}\${err}the play copy \${play} was not brought up to date \"
                        \"(delete it to start again from the card)\")
  endif()
endmacro()
${play_steps}")
  add_custom_command(OUTPUT ${play}.stamp
    COMMAND ${CMAKE_COMMAND} -P ${script}
    COMMAND ${CMAKE_COMMAND} -E touch ${play}.stamp
    DEPENDS ${card} ${script} ${deps}
    COMMENT "Play card ${name}_play" VERBATIM)
  add_custom_target(${name}_play ALL DEPENDS ${play}.stamp)
  set_target_properties(${name}_play PROPERTIES YX40_CARD_FILE ${play})
endfunction()

function(yx_add_replay_test name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "PROGRAM;CARD;KEYS;EXPECT;EXPECT_WAV;TICKS" "")
  _yx40_require(A yx_add_replay_test PROGRAM KEYS EXPECT)
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "yx_add_replay_test: unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT TARGET ${A_PROGRAM})
    message(FATAL_ERROR "yx_add_replay_test: PROGRAM ${A_PROGRAM} is not a target of this build")
  endif()
  if(DEFINED A_TICKS AND NOT A_TICKS MATCHES "^[0-9]+$")
    message(FATAL_ERROR "yx_add_replay_test: TICKS wants a tick count, not '${A_TICKS}'")
  endif()
  if(YX_TARGET_ARM)
    return()  # the replay runs on the PC's runner
  endif()
  enable_testing()
  _yx40_input(keys ${A_KEYS})
  if(NOT EXISTS ${keys})
    message(FATAL_ERROR "yx_add_replay_test: no key script ${keys} (record one with --window --record)")
  endif()
  if(IS_ABSOLUTE "${A_EXPECT}")
    set(expect ${A_EXPECT})
  else()
    set(expect ${CMAKE_CURRENT_SOURCE_DIR}/${A_EXPECT})
  endif()
  set(defs -DPROGRAM=$<TARGET_FILE:${A_PROGRAM}> -DKEYS=${keys} -DEXPECT=${expect})
  set(card "")
  if(A_CARD)
    if(TARGET ${A_CARD})
      get_target_property(card ${A_CARD} YX40_CARD_FILE)
      if(NOT card)
        message(FATAL_ERROR "yx_add_replay_test: CARD ${A_CARD} is no yx_add_card target")
      endif()
    else()
      _yx40_input(card ${A_CARD})
    endif()
    list(APPEND defs -DCARD=${card} -DCOPY=${CMAKE_CURRENT_BINARY_DIR}/${name}-replay.smc)
  endif()
  if(A_EXPECT_WAV)
    if(IS_ABSOLUTE "${A_EXPECT_WAV}")
      list(APPEND defs -DEXPECT_WAV=${A_EXPECT_WAV})
    else()
      list(APPEND defs -DEXPECT_WAV=${CMAKE_CURRENT_SOURCE_DIR}/${A_EXPECT_WAV})
    endif()
  endif()
  if(DEFINED A_TICKS)
    list(APPEND defs -DTICKS=${A_TICKS})
  endif()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${defs} -P ${_YX40_CMAKE_DIR}/YX40ReplayTest.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()
