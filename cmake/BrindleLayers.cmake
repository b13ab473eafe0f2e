# The layers' edges, kept by the build: each target's include path holds
# only the folders of src/ its layer may use (a tree of links under
# build/layers/<layer>/), so an include that reaches upwards does not compile.
# The table runs from the bottom up; a layer may use those it names and
# everything they may use.

set(BRINDLE_LAYER_platform "")
# What a face with a person offers (message boxes, dialogs): only the wizard
# and the faces above it see it; the layers under them speak through Feedback.
set(BRINDLE_LAYER_platform/ui platform)
set(BRINDLE_LAYER_db platform)
set(BRINDLE_LAYER_shapefile platform)
set(BRINDLE_LAYER_geodll "")
# The binding of the geodetic library takes its prototypes from the library's C header.
set(BRINDLE_LAYER_spatial db platform geodll)
set(BRINDLE_LAYER_sample db spatial)
set(BRINDLE_LAYER_preparation db spatial)
# Darwin Core in: it writes the host tables and places rows through the geodetic binding.
set(BRINDLE_LAYER_dwc db spatial)
set(BRINDLE_LAYER_writers preparation shapefile)
set(BRINDLE_LAYER_run writers)
set(BRINDLE_LAYER_wizard run platform/ui)
set(BRINDLE_LAYER_gui wizard)
set(BRINDLE_LAYER_addin gui)
set(BRINDLE_LAYER_host db)
# Of the wizard the command line reads the settings file only.
set(BRINDLE_LAYER_cli run sample dwc wizard/SettingsFile.h)
# Benchmarks and fuzz targets are no layer: they see what they measure.
set(BRINDLE_LAYER_tools cli wizard)

# The layer and every folder (or single header) it may use, itself first.
function(brindle_layer_closure layer result)
  set(closure ${layer})
  set(pending ${BRINDLE_LAYER_${layer}})
  while(pending)
    list(POP_FRONT pending used)
    if(NOT used IN_LIST closure)
      list(APPEND closure ${used})
      if(DEFINED BRINDLE_LAYER_${used})
        list(APPEND pending ${BRINDLE_LAYER_${used}})
      endif()
    endif()
  endwhile()
  # A whole folder makes a single header of it redundant.
  set(kept)
  foreach(entry ${closure})
    get_filename_component(top ${entry} DIRECTORY)
    if(top STREQUAL "" OR NOT top IN_LIST closure OR DEFINED BRINDLE_LAYER_${entry})
      list(APPEND kept ${entry})
    endif()
  endforeach()
  set(${result} ${kept} PARENT_SCOPE)
endfunction()

# The include tree of a layer (plus extra folders), made once per configuration.
function(brindle_layer_tree layer result)
  brindle_layer_closure(${layer} entries)
  foreach(extra ${ARGN})
    brindle_layer_closure(${extra} more)
    list(APPEND entries ${more})
  endforeach()
  list(REMOVE_DUPLICATES entries)
  # "tools" and the like name no folder of src/.
  list(FILTER entries EXCLUDE REGEX "^tools$")
  string(JOIN "+" name ${layer} ${ARGN})
  string(REPLACE "/" "-" name ${name})
  set(tree ${CMAKE_BINARY_DIR}/layers/${name})
  file(REMOVE_RECURSE ${tree})
  foreach(entry ${entries})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${entry})
      continue()
    endif()
    get_filename_component(parent ${tree}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A folder with a layer of its own inside (platform/ui) is linked child by
    # child without it, so the inner layer stays out unless it is used too.
    file(GLOB children RELATIVE ${PROJECT_SOURCE_DIR}/src LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/src/${entry}/*)
    set(inner ${children})
    list(FILTER inner INCLUDE REGEX "^${entry}/")
    set(has_inner_layer FALSE)
    foreach(child ${inner})
      if(DEFINED BRINDLE_LAYER_${child})
        set(has_inner_layer TRUE)
      endif()
    endforeach()
    if(has_inner_layer)
      file(MAKE_DIRECTORY ${tree}/${entry})
      foreach(child ${inner})
        if(NOT DEFINED BRINDLE_LAYER_${child})
          file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${child} ${tree}/${child} SYMBOLIC)
        endif()
      endforeach()
    elseif(NOT EXISTS ${tree}/${entry})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${entry} ${tree}/${entry} SYMBOLIC)
    endif()
  endforeach()
  set(${result} ${tree} PARENT_SCOPE)
endfunction()

# brindle_layer(target layer [extra layers...]): the target's sources see the
# layer's tree and nothing else of src/.
function(brindle_layer target layer)
  brindle_layer_tree(${layer} tree ${ARGN})
  target_include_directories(${target} PRIVATE ${tree})
endfunction()
