# The Debian libraries the engine library links. One imported target so that every
# consumer (library, tools, tests) sees the same set.
pkg_check_modules(GLIM_PC REQUIRED IMPORTED_TARGET
  x11 xext xrandr xtst xfixes cairo pangocairo gdk-pixbuf-2.0 glib-2.0 gio-2.0
  egl gl glm assimp openal alsa sndfile bullet tinyxml2 minizip zlib)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
add_library(glim_deps INTERFACE)
target_link_libraries(glim_deps INTERFACE PkgConfig::GLIM_PC ${wxWidgets_LIBRARIES} dl)
target_include_directories(glim_deps SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(glim_deps INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(glim_deps INTERFACE ${wxWidgets_CXX_FLAGS})
add_library(glim::deps ALIAS glim_deps)
