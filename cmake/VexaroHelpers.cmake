# Precompiled headers. Parsing Qt's headers is a large part of compiling each file, so every
# library precompiles the Qt headers most of its files use, once (vx_precompile_qt), and the
# programs of a test folder or of bench/ share one precompiled header between them
# (vx_shared_pch). The lists hold only Qt and standard headers: a project header in them would
# rebuild a whole library whenever it changes. A header missing here costs time, never
# correctness; a file still includes what it uses. Compiling one takes about as long as two or
# three files gain from it, so a target or folder with fewer files than VX_PCH_MIN_FILES goes
# without (it gets one when it grows). Builds that share a compiler cache between several
# checkouts turn them off (VX_PCH=OFF): a precompiled header names its checkout's path, so no
# file compiled with one is found in the cache of another.
option(VX_PCH "Precompile the Qt headers" ON)
if(VX_PCH)
    set(VX_PCH_MIN_FILES 3)
else()
    set(VX_PCH_MIN_FILES 2147483647)
endif()
set(VX_PCH_QT_CORE
    <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
    <QList> <QMap> <QObject> <QPointer> <QRegularExpression> <QSet> <QSqlDatabase> <QSqlError>
    <QSqlQuery> <QSqlRecord> <QString> <QStringList> <QVariant>
    <algorithm> <functional> <memory> <vector>)
set(VX_PCH_QT_WIDGETS
    <QApplication> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel>
    <QLineEdit> <QMessageBox> <QPushButton> <QTimer> <QToolButton> <QVBoxLayout> <QWidget>)
set(VX_PCH_QT_TEST <QSignalSpy> <QTemporaryDir> <QTest>)

# vx_links_widgets(<target> <result>): whether target links QtWidgets, directly or through the
# project's libraries.
function(vx_links_widgets target result)
    set(found FALSE)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        set(libs "")
    else()
        get_target_property(libs ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface_libs ${target} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs interface_libs)
        if(lib MATCHES "^Qt6?::Widgets$")
            set(found TRUE)
        elseif(lib MATCHES "^vx_" AND TARGET ${lib})
            vx_links_widgets(${lib} sub)
            if(sub)
                set(found TRUE)
            endif()
        endif()
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# vx_precompile_qt(<target> [headers...]): target's files get the Qt headers precompiled (the
# widget ones too when it links QtWidgets), plus the headers given. Call it after
# target_link_libraries.
function(vx_precompile_qt target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS VX_PCH_MIN_FILES)
        return()
    endif()
    vx_precompile_qt_headers(${target} ${ARGN})
endfunction()

function(vx_precompile_qt_headers target)
    set(headers ${VX_PCH_QT_CORE})
    vx_links_widgets(${target} widgets)
    if(widgets)
        list(APPEND headers ${VX_PCH_QT_WIDGETS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers} ${ARGN})
endfunction()

# vx_shared_pch(<holder> COUNT <programs> LIBS <targets...> [HEADERS <headers...>]): a small
# object library that only compiles the precompiled header for the COUNT programs linking LIBS;
# vx_reuse_pch(<program> <holder>) lets a program use it (nothing when COUNT is too small). GCC
# takes a precompiled header only if every macro defined on the command line when it was built is
# defined alike, so the programs sharing one are those of one folder with the same LIBS; a program
# may add definitions of its own.
function(vx_shared_pch holder)
    cmake_parse_arguments(ARG "" "COUNT" "LIBS;HEADERS" ${ARGN})
    if(ARG_COUNT LESS VX_PCH_MIN_FILES)
        return()
    endif()
    set(src ${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp)
    if(NOT EXISTS ${src})
        file(WRITE ${src} "// Compiles the precompiled header the programs of this folder share.\n")
    endif()
    add_library(${holder} OBJECT ${src})
    set_target_properties(${holder} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${holder} PRIVATE ${ARG_LIBS})
    vx_precompile_qt_headers(${holder} ${ARG_HEADERS})
endfunction()

function(vx_reuse_pch program holder)
    if(TARGET ${holder})
        target_precompile_headers(${program} REUSE_FROM ${holder})
    endif()
endfunction()

# The test programs' own code is glue around the code under test: it is compiled for a quick
# build (-Og keeps it debuggable) while the libraries it tests keep the build type's flags.
set(VX_TEST_COMPILE_OPTIONS -Og)

# vx_test_settings(<target>): what every test program and the test folders' shared precompiled
# header are compiled with; the two must agree for the header to be used.
function(vx_test_settings target)
    target_link_libraries(${target} PRIVATE Qt6::Test)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    target_compile_options(${target} PRIVATE ${VX_TEST_COMPILE_OPTIONS})
    # Where VxScreenshot.h writes its pictures.
    target_compile_definitions(${target} PRIVATE
        VX_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots")
endfunction()

# vx_add_qtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# Adds one QtTest program and registers it with CTest on the offscreen platform.
function(vx_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    vx_test_settings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        TIMEOUT 300)
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

# vx_add_german_runs(<tests...>): each test program of the calling folder runs a second time as
# "<name>_de" under the German locale, as on a German desktop (Qt takes the process's locale
# from the environment): the numbers the program writes into files must not follow it. Where the
# locale is not installed the run is skipped (scripts/install-deps.sh --tests generates it).
function(vx_add_german_runs)
    foreach(name IN LISTS ARGN)
        add_test(NAME ${name}_de
            COMMAND sh -c "locale -a | grep -qix 'de_DE.utf-*8' || exit 77; exec \"$0\""
                    $<TARGET_FILE:${name}>)
        set_tests_properties(${name}_de PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=de_DE.UTF-8"
            SKIP_RETURN_CODE 77
            TIMEOUT 300)
    endforeach()
endfunction()

# Every tst_*.cpp in the calling folder becomes one test program linked to LIBS. Every scr_*.cpp
# becomes a screenshot program: built and run like a test but labelled "screenshot", so the
# pass/fail run leaves it out (ctest -LE screenshot). The folder's programs share one
# precompiled header.
function(vx_add_qtests_in_folder)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    file(GLOB shots CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scr_*.cpp)
    if(NOT tests AND NOT shots)
        return()
    endif()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "${folder}" folder)
    set(holder vx_pch_${folder})
    list(LENGTH tests count)
    list(LENGTH shots shot_count)
    math(EXPR count "${count} + ${shot_count}")
    vx_shared_pch(${holder} COUNT ${count} LIBS ${ARG_LIBS} HEADERS ${VX_PCH_QT_TEST})
    if(TARGET ${holder})
        vx_test_settings(${holder})
    endif()
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        vx_add_qtest(${name} SOURCES ${src} LIBS ${ARG_LIBS})
        vx_reuse_pch(${name} ${holder})
    endforeach()
    foreach(src IN LISTS shots)
        get_filename_component(name ${src} NAME_WE)
        vx_add_qtest(${name} SOURCES ${src} LIBS ${ARG_LIBS} LABELS screenshot)
        vx_reuse_pch(${name} ${holder})
    endforeach()
endfunction()
