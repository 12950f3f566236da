# The one list of the project's modules, in dependency order, with the kind of each. A module may
# use only modules listed before it, and only the libraries its kind allows:
#   core  the C++ library, Boost, ICU, spdlog (no Qt at all)
#   qt    also QtCore, QtNetwork, QtWebSockets, QtDBus and QCoro (never QtGui or QtWidgets)
#   gui   also QtGui and QtWidgets; only PlatformGui talks to the display server (X11, xcb)
# nuvlo_module() refuses a declared dependency that breaks these rules at configure time, and the
# layering test (tests/Project) refuses an #include of a module or library a module may not use.
set(NUVLO_MODULE_TABLE
  OrvaneEssentials:core
  NuvloRuntime:core
  NuvloCore:core
  NuvloSocketSupport:core
  Platform:qt
  PlatformGui:gui
  NuvloUI:gui
  OVWebRepositoryProvider:qt
  NuvloAuth:qt
  NuvloAWS:qt
  NuvloStore:qt
  OrvaneUI:gui
  NuvloEditor:gui
  Nuvlo_Capture:gui
)

set(NUVLO_CORE_MODULES)
set(NUVLO_QT_MODULES)
foreach(entry IN LISTS NUVLO_MODULE_TABLE)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 module)
  list(GET parts 1 kind)
  set(NUVLO_MODULE_KIND_${module} ${kind})
  if(kind STREQUAL "core")
    list(APPEND NUVLO_CORE_MODULES ${module})
  else()
    list(APPEND NUVLO_QT_MODULES ${module})
  endif()
endforeach()
set(NUVLO_MODULES ${NUVLO_CORE_MODULES})
if(NUVLO_BUILD_APP)
  list(APPEND NUVLO_MODULES ${NUVLO_QT_MODULES})
endif()

# Libraries each kind may link, as patterns over CMake target names.
set(NUVLO_KIND_FORBIDDEN_core "^Qt6::|^QCoro6::|^PkgConfig::XCB")
set(NUVLO_KIND_FORBIDDEN_qt "^Qt6::(Gui|Widgets|Svg|WebEngine)|^PkgConfig::XCB")
set(NUVLO_KIND_FORBIDDEN_gui "")

# Called by nuvlo_module(): checks the declared dependencies and records them for the layering test.
function(nuvlo_check_module_dependencies name)
  if(NOT DEFINED NUVLO_MODULE_KIND_${name})
    message(FATAL_ERROR "Module ${name} is not listed in cmake/NuvloModules.cmake")
  endif()
  set(kind ${NUVLO_MODULE_KIND_${name}})
  list(FIND NUVLO_MODULE_TABLE "${name}:${kind}" position)
  set(modules)
  foreach(dependency IN LISTS ARGN)
    if(DEFINED NUVLO_MODULE_KIND_${dependency})
      list(FIND NUVLO_MODULE_TABLE "${dependency}:${NUVLO_MODULE_KIND_${dependency}}" dependencyPosition)
      if(NOT dependencyPosition LESS position)
        message(FATAL_ERROR "Module ${name} may not depend on ${dependency}, which comes after it")
      endif()
      if(kind STREQUAL "core" AND NOT NUVLO_MODULE_KIND_${dependency} STREQUAL "core")
        message(FATAL_ERROR "Module ${name} (no Qt) may not depend on ${dependency}")
      endif()
      if(kind STREQUAL "qt" AND NUVLO_MODULE_KIND_${dependency} STREQUAL "gui")
        message(FATAL_ERROR "Module ${name} (no GUI) may not depend on ${dependency}")
      endif()
      list(APPEND modules ${dependency})
    elseif(NUVLO_KIND_FORBIDDEN_${kind} AND dependency MATCHES "${NUVLO_KIND_FORBIDDEN_${kind}}")
      message(FATAL_ERROR "Module ${name} (${kind}) may not link ${dependency}")
    endif()
  endforeach()
  string(JOIN "," joined ${modules})
  set_property(GLOBAL APPEND PROPERTY NUVLO_MODULE_GRAPH "${name}:${kind}:${joined}")
endfunction()

# Writes what the modules declared, one line each: "<module> <kind> <dependency>...".
function(nuvlo_write_module_graph path)
  get_property(graph GLOBAL PROPERTY NUVLO_MODULE_GRAPH)
  set(text "")
  foreach(entry IN LISTS graph)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 module)
    list(GET parts 1 kind)
    list(GET parts 2 joined)
    string(REPLACE "," " " dependencies "${joined}")
    string(APPEND text "${module} ${kind} ${dependencies}\n")
  endforeach()
  file(WRITE ${path} "${text}")
endfunction()
