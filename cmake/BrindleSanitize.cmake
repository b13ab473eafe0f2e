# The sanitizer build (BRINDLE_SANITIZE): AddressSanitizer and
# UndefinedBehaviorSanitizer over every library, program and test, so a memory
# fault or undefined behaviour ends the run at its cause instead of passing
# unnoticed. Undefined behaviour is not recovered from: a test that reaches it fails.
if(NOT BRINDLE_SANITIZE)
  return()
endif()

set(BRINDLE_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
add_compile_options(${BRINDLE_SANITIZE_FLAGS})
add_link_options(-fsanitize=address,undefined)
# The sanitizers wrap dlopen, so the loader takes their runtime for the caller
# and searches its (empty) run path instead of the program's. A program's
# DT_RPATH, unlike DT_RUNPATH, is searched whoever calls dlopen: the geodetic
# library is then found by the normal search as in a plain build.
add_link_options(-Wl,--disable-new-dtags)
message(STATUS "Sanitizers: address, undefined")
# What the font and text libraries of the maps keep for the process's life is no leak.
add_library(brindle_leak_suppressions OBJECT ${CMAKE_CURRENT_LIST_DIR}/LeakSuppressions.c)
link_libraries(brindle_leak_suppressions)

# What the sanitizers need of the targets; called once src/ and tests/ are added.
function(brindle_sanitize_targets)
  # GCC 12 instruments a call through a pointer to a non-virtual member
  # function with a dynamic type check of an object pointer it never loaded
  # (a stack-buffer-underflow on a correct call); the wizard view's buttons
  # make such calls. Clang is not affected.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND TARGET brindle_gui)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/gui/ExportWizardView.cpp DIRECTORY ${PROJECT_SOURCE_DIR}/src/gui
      PROPERTIES COMPILE_OPTIONS -fno-sanitize=vptr)
  endif()
  # brindle register and unregister load the add-in library, and with it Qt's
  # libgomp, and unload them again. libgomp keeps a small allocation of its
  # start-up for good; once unloaded, LeakSanitizer reports it from a module it
  # can no longer name, so no suppression matches. Kept loaded for the
  # program's life, the allocation stays reachable.
  find_library(BRINDLE_GOMP_LIBRARY NAMES gomp libgomp.so.1)
  if(TARGET brindle AND TARGET Brindle AND BRINDLE_GOMP_LIBRARY)
    target_link_options(brindle PRIVATE
      LINKER:--push-state,--no-as-needed ${BRINDLE_GOMP_LIBRARY} LINKER:--pop-state)
  endif()
  # The same for the libraries the add-in draws its maps with, which register
  # GLib types for good: the programs and tests that load the add-in keep them loaded.
  foreach(loader brindle brindle-host host_tests addin_tests)
    if(TARGET ${loader} AND TARGET Brindle)
      target_link_options(${loader} PRIVATE
        LINKER:--push-state,--no-as-needed ${MAPDRAWING_LINK_LIBRARIES} LINKER:--pop-state)
    endif()
  endforeach()
endfunction()
