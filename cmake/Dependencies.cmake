# Finds the Debian packages the build uses.
find_package(Qt5 5.14 REQUIRED COMPONENTS Core Gui Widgets)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
# inih's C parser: its INIReader joins the values of a key given twice, which the settings reader must not.
pkg_check_modules(INIH REQUIRED IMPORTED_TARGET inih)
# GLib's main loop: the loop of GTK hosts, and of Qt's own event dispatcher on Linux.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)

# Debian's core and imgproc OpenCV packages ship no CMake package file.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIB opencv_core REQUIRED)
find_library(OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)
add_library(qv_opencv INTERFACE)
target_include_directories(qv_opencv SYSTEM INTERFACE "${OPENCV_INCLUDE_DIR}")
target_link_libraries(qv_opencv INTERFACE "${OPENCV_IMGPROC_LIB}" "${OPENCV_CORE_LIB}")

if(QV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(QV_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
