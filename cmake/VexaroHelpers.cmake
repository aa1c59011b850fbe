# vx_add_qtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# Adds one QtTest program and registers it with CTest on the offscreen platform.
function(vx_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    # Where VxScreenshot.h writes its pictures.
    target_compile_definitions(${name} PRIVATE
        VX_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots")
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        TIMEOUT 300)
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

# Every tst_*.cpp in the calling folder becomes one test program linked to LIBS. Every scr_*.cpp
# becomes a screenshot program: built and run like a test but labelled "screenshot", so the
# pass/fail run leaves it out (ctest -LE screenshot).
function(vx_add_qtests_in_folder)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        vx_add_qtest(${name} SOURCES ${src} LIBS ${ARG_LIBS})
    endforeach()
    file(GLOB shots CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scr_*.cpp)
    foreach(src IN LISTS shots)
        get_filename_component(name ${src} NAME_WE)
        vx_add_qtest(${name} SOURCES ${src} LIBS ${ARG_LIBS} LABELS screenshot)
    endforeach()
endfunction()
