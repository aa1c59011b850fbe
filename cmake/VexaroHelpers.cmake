# The program, the export libraries and the companion programs are built into one folder,
# <build>/bin, as an installation holds them in <prefix>/bin: the program looks for the export
# libraries and procwatch in the bin folder of its install root (the parent of its own folder),
# and the program, the libraries and procwatch all read the configuration folder "config"
# beside them. vx_program_output(<target>) puts a target's file there.
set(VX_PROGRAM_BIN_DIR ${PROJECT_BINARY_DIR}/bin)
function(vx_program_output target)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${VX_PROGRAM_BIN_DIR}
        LIBRARY_OUTPUT_DIRECTORY ${VX_PROGRAM_BIN_DIR})
endfunction()

# vx_use_moc_wrapper(<dir>): the targets of dir and of the folders below it that run moc run it
# through VX_MOC (CMakeLists.txt), if there is one.
function(vx_use_moc_wrapper dir)
    if(NOT VX_MOC)
        return()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${VX_MOC})
        endif()
    endforeach()
    get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        vx_use_moc_wrapper(${folder})
    endforeach()
endfunction()

# Precompiled headers. Parsing Qt's headers is a large part of compiling each file, so every
# library compiled file by file precompiles the Qt headers most of its files use, once
# (vx_precompile_qt), and the programs of a test folder or of bench/ share one precompiled header
# between them (vx_shared_pch). The lists hold only Qt and standard headers: a project header in
# them would rebuild a whole library whenever it changes. A header missing here costs time, never
# correctness; a file still includes what it uses. Compiling one takes about as long as two or
# three files gain from it, so a target or folder with fewer files than VX_PCH_MIN_FILES goes
# without (it gets one when it grows). A library compiled in batches (VX_UNITY_LIBS) goes without:
# in a few large units a precompiled header gains less than it costs. Builds with a compiler cache
# go without as well (VX_PCH=OFF): a precompiled header names its checkout's path, so no file
# compiled with one is found in the cache by another clone.
if(CMAKE_BUILD_TYPE STREQUAL "Check")
    set(VX_CHECK_BUILD ON)
else()
    set(VX_CHECK_BUILD OFF)
endif()
if(VX_CHECK_BUILD OR VX_CCACHE)
    option(VX_PCH "Precompile the Qt headers" OFF)
else()
    option(VX_PCH "Precompile the Qt headers" ON)
endif()
if(VX_PCH)
    set(VX_PCH_MIN_FILES 3)
else()
    set(VX_PCH_MIN_FILES 2147483647)
endif()

# Each library compiles its files in batches of up to VX_UNITY_BATCH files as one unit (a unity
# build, in every build type; -DVX_UNITY_LIBS=OFF compiles file by file, for a developer who
# compiles one file again and again): the headers and templates they share are compiled once
# per batch, which more than halves the compile time of a fresh build. File-local names
# (anonymous namespaces, static functions) must therefore differ between the files of a library:
# share a helper in a header rather than keeping a private copy per file. The batches are units
# of their own in the build folder (<target>_unity/) that include their files by a path relative
# to it, never by the absolute path of the checkout, so that a compiler cache serves another
# clone.
# The Check build, without debug information and lightly optimised, compiles all files of a
# library with the same using-directives in one unit (VX_UNITY_BATCH 0); the others in batches
# of 12 files, which keep the optimiser's larger units spread over the cores.
option(VX_UNITY_LIBS "Compile the libraries' files in batches" ON)
if(VX_CHECK_BUILD)
    set(VX_UNITY_BATCH 0 CACHE STRING "Files of a library compiled together in one unit (0: all)")
else()
    set(VX_UNITY_BATCH 12 CACHE STRING "Files of a library compiled together in one unit (0: all)")
endif()

# vx_unity_groups(<target>): the unity batches of a library. A file's using-directives at file
# scope ("using namespace LoansSchema;") stay in force for the files after it in the same unit,
# and two schemas name their columns alike, so a file only follows files whose using-directives
# it has itself: the files are grouped by their using-directives, and a unit takes one chain of
# groups, each with the directives of the one before and more (the files without any, then those
# with LoansSchema, then those with LoansSchema and SchemaColumns). Every file thus sees the
# names it sees on its own. The files stay sources of the target (their moc output is made from
# them) but are compiled only through their batch.
function(vx_unity_groups target)
    get_target_property(sources ${target} SOURCES)
    set(keys "")
    set(order "")
    foreach(src IN LISTS sources)
        if(NOT src MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(src ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT EXISTS ${src})
            continue()
        endif()
        file(STRINGS ${src} usings REGEX "^using namespace [A-Za-z0-9_:]+;")
        list(SORT usings)
        string(MD5 key "${usings}")
        string(SUBSTRING ${key} 0 8 key)
        if(NOT key IN_LIST keys)
            list(APPEND keys ${key})
            list(LENGTH usings count)
            # Sorted by the number of directives, so that a chain grows from its first group.
            if(count LESS 10)
                set(count 0${count})
            endif()
            list(APPEND order "${count}_${key}")
            set(usings_${key} "${usings}")
        endif()
        list(APPEND group_${key} ${src})
    endforeach()
    list(SORT order)
    set(heads "")
    set(taken "")
    foreach(entry IN LISTS order)
        string(REGEX REPLACE "^[0-9]+_" "" first ${entry})
        if(first IN_LIST taken)
            continue()
        endif()
        set(chain ${first})
        list(APPEND taken ${first})
        set(last ${first})
        foreach(next_entry IN LISTS order)
            string(REGEX REPLACE "^[0-9]+_" "" next ${next_entry})
            if(next IN_LIST taken)
                continue()
            endif()
            set(covers TRUE)
            foreach(using IN LISTS usings_${last})
                if(NOT using IN_LIST usings_${next})
                    set(covers FALSE)
                    break()
                endif()
            endforeach()
            if(covers)
                list(APPEND chain ${next})
                list(APPEND taken ${next})
                set(last ${next})
            endif()
        endforeach()
        list(APPEND heads ${first})
        set(chain_${first} ${chain})
    endforeach()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
    set(mocs ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp)
    foreach(first IN LISTS heads)
        set(files "")
        foreach(key IN LISTS chain_${first})
            list(APPEND files ${group_${key}})
            # The moc output of the library's headers is compiled after the files without
            # using-directives, in their unit, which would otherwise parse the same headers again
            # in a unit of its own.
            if(key STREQUAL "d41d8cd9")
                list(APPEND files ${mocs})
                set_source_files_properties(${mocs} PROPERTIES HEADER_FILE_ONLY ON)
            endif()
        endforeach()
        set(batch 0)
        set(count 0)
        set(content "")
        set(members "")
        list(LENGTH files left)
        foreach(src IN LISTS files)
            file(RELATIVE_PATH relative ${dir} ${src})
            string(APPEND content "#include \"${relative}\"\n")
            if(NOT src STREQUAL mocs)
                list(APPEND members ${src})
                math(EXPR count "${count} + 1")
            endif()
            math(EXPR left "${left} - 1")
            if(left EQUAL 0 OR (VX_UNITY_BATCH GREATER 0 AND count EQUAL VX_UNITY_BATCH))
                set(unit ${dir}/${first}_${batch}.cpp)
                file(CONFIGURE OUTPUT ${unit}
                    CONTENT "// Generated by CMake: a batch of the files of ${target}.\n${content}")
                target_sources(${target} PRIVATE ${unit})
                set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
                set_source_files_properties(${unit} PROPERTIES SKIP_AUTOGEN ON)
                math(EXPR batch "${batch} + 1")
                set(count 0)
                set(content "")
                set(members "")
            endif()
        endforeach()
    endforeach()
endfunction()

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
    if(VX_UNITY_LIBS)
        vx_unity_groups(${target})
        return()
    endif()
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

# Qt's test library names the test program's build and source folders for QFINDTESTDATA
# (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR) by their absolute paths; the test programs give
# them relative to the folder they run in instead (vx_test_settings).
get_target_property(VX_QT_TEST_DEFINITIONS Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
string(REPLACE "$<TARGET_PROPERTY:SOURCE_DIR>" "$<TARGET_PROPERTY:VX_TESTCASE_SOURCEDIR>"
    VX_QT_TEST_DEFINITIONS "${VX_QT_TEST_DEFINITIONS}")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${VX_QT_TEST_DEFINITIONS}")

# The test programs' own code is glue around the code under test: it is compiled unoptimised,
# for a quick build (-O0 compiled it faster than -Og), while the libraries it tests keep the
# build type's flags.
set(VX_TEST_COMPILE_OPTIONS -O0)

# vx_test_settings(<target>): what every test program and the test folders' shared precompiled
# header are compiled with; the two must agree for the header to be used.
function(vx_test_settings target)
    target_link_libraries(${target} PRIVATE Qt6::Test)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    target_compile_options(${target} PRIVATE ${VX_TEST_COMPILE_OPTIONS})
    # Where VxScreenshot.h writes its pictures, and where QFINDTESTDATA looks for a test file's
    # folder when the file was compiled under a relative name (a compiler cache's base folder).
    # Both relative to the folder the test runs in (CTest runs it in its build folder), so that
    # no compiled file names the clone's path (vx_test_compile_definitions).
    file(RELATIVE_PATH build ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_BINARY_DIR})
    file(RELATIVE_PATH source ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/$" "" build "${build}")
    set_target_properties(${target} PROPERTIES
        QT_TESTCASE_BUILDDIR ${build} VX_TESTCASE_SOURCEDIR ${source})
    target_compile_definitions(${target} PRIVATE VX_SCREENSHOT_DIR="${build}/screenshots")
    # The checkout, for the files of its own a test reads or starts (README.md, scripts/, the
    # golden files): given to every test, since a shared header of tests/common uses it too
    # (VxOwnMariaDbServer.h) and a test file compiled on its own must find it.
    file(RELATIVE_PATH checkout ${CMAKE_CURRENT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    string(REGEX REPLACE "/$" "" checkout "${checkout}")
    target_compile_definitions(${target} PRIVATE VX_SOURCE_DIR="${checkout}")
endfunction()

# vx_add_qtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# Adds one QtTest program and registers it with CTest on the offscreen platform.
function(vx_add_qtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    vx_test_settings(${name})
    # A test includes its own moc output, so the generated collection of the others is empty:
    # loading the precompiled header to compile nothing took longer than the test itself.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    vx_register_qtest(${name} ${name} "${ARG_LABELS}")
endfunction()

# In the Check build (scripts/test.sh) the test programs of a folder are compiled as one program:
# one translation unit instead of one per test parses the headers and instantiates the templates
# they share once, which was most of the test build's time. Each test file goes into a namespace
# of its own, after the headers of all of them, so their file-local names cannot meet; each
# keeps its main(), which the program picks by the test's name (tests/common/VxTestUnity.h).
# That namespace holds an anonymous one, so that everything of a test file stays file-local as
# it is when the file is compiled on its own: a test class with a member of a type of the file's
# anonymous namespace would otherwise warn (-Wsubobject-linkage), the file not being the unit's
# main file.
# CTest still sees one test per file. Developers' builds keep one program per file.
option(VX_TEST_UNITY "Compile the test programs of a folder as one program" ${VX_CHECK_BUILD})

# vx_write_test_unity(<file> <sources...>): the one source of a folder's test program.
function(vx_write_test_unity file)
    set(headers "")
    set(bodies "")
    set(entries "")
    foreach(src IN LISTS ARGN)
        get_filename_component(name ${src} NAME_WE)
        file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*(include|if|endif)")
        set(depth 0)
        foreach(line IN LISTS lines)
            if(line MATCHES "^[ \t]*#[ \t]*if")
                math(EXPR depth "${depth} + 1")
            elseif(line MATCHES "^[ \t]*#[ \t]*endif")
                math(EXPR depth "${depth} - 1")
            elseif(depth EQUAL 0 AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]+[>\"])")
                set(header ${CMAKE_MATCH_1})
                if(NOT header MATCHES "\\.moc\"$")
                    list(APPEND headers "#include ${header}")
                endif()
            endif()
        endforeach()
        get_filename_component(dir ${file} DIRECTORY)
        file(RELATIVE_PATH relative ${dir} ${src})
        string(APPEND bodies
               "namespace vxt_${name} {\nnamespace {\n#include \"${relative}\"\n}\n}\n")
        string(APPEND entries "    {\"${name}\", &VxUnityMain<&vxt_${name}::main>},\n")
    endforeach()
    list(REMOVE_DUPLICATES headers)
    list(JOIN headers "\n" headers)
    # Qt 6 knows every type without Q_DECLARE_METATYPE, which cannot stand inside a namespace.
    file(CONFIGURE OUTPUT ${file} CONTENT "// Generated by CMake from the test files of this folder.
${headers}
#include \"VxTestUnity.h\"

#undef Q_DECLARE_METATYPE
#define Q_DECLARE_METATYPE(TYPE) static_assert(true);

${bodies}
int main(int argc, char *argv[])
{
    static const VxUnityTest tests[] = {
${entries}    };
    return VxRunUnityTest(tests, int(sizeof tests / sizeof *tests), argc, argv);
}
" @ONLY)
endfunction()

# vx_test_target(<test> <result>): the program a test file is compiled into.
function(vx_test_target test result)
    get_property(program GLOBAL PROPERTY VX_TEST_PROGRAM_${test})
    if(NOT program)
        message(FATAL_ERROR "${test} ist kein Test dieses Projekts")
    endif()
    set(${result} ${program} PARENT_SCOPE)
endfunction()

# What a single test needs beyond its folder's libraries; in the Check build it reaches the
# folder's program.
function(vx_test_link_libraries test)
    vx_test_target(${test} program)
    target_link_libraries(${program} PRIVATE ${ARGN})
endfunction()

# A definition NAME="<path>" naming a file of the checkout, of the build folder or a target's
# file is given relative to the folder the test runs in (its build folder), so that no compiled
# file names the clone's path and a compiler cache serves another clone.
function(vx_test_compile_definitions test)
    vx_test_target(${test} program)
    set(definitions "")
    foreach(definition IN LISTS ARGN)
        if(definition MATCHES "^([A-Za-z0-9_]+)=\"(.*)\"$")
            set(name ${CMAKE_MATCH_1})
            set(value ${CMAKE_MATCH_2})
            if(value MATCHES "^\\$<TARGET_FILE:[^>]+>$")
                set(definition
                    "${name}=\"$<PATH:RELATIVE_PATH,${value},${CMAKE_CURRENT_BINARY_DIR}>\"")
            elseif(IS_ABSOLUTE "${value}")
                file(RELATIVE_PATH value ${CMAKE_CURRENT_BINARY_DIR} ${value})
                set(definition "${name}=\"${value}\"")
            endif()
        endif()
        list(APPEND definitions "${definition}")
    endforeach()
    target_compile_definitions(${program} PRIVATE ${definitions})
endfunction()

function(vx_register_qtest name program labels)
    if(VX_TEST_UNITY)
        add_test(NAME ${name} COMMAND ${program} ${name})
    else()
        add_test(NAME ${name} COMMAND ${program})
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;VX_UNITY_TEST=${name}"
        TIMEOUT 300)
    if(labels)
        set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    endif()
    list(FIND VX_TEST_COSTS ${name} at)
    if(at GREATER -1)
        math(EXPR at "${at} + 1")
        list(GET VX_TEST_COSTS ${at} cost)
        set_tests_properties(${name} PROPERTIES COST ${cost})
    endif()
    set_property(GLOBAL PROPERTY VX_TEST_PROGRAM_${name} ${program})
endfunction()

# Every test VX_TEST_COSTS names must exist: a test renamed or split would otherwise lose its
# place at the front of the run without a word. Called after all test folders.
function(vx_check_test_costs)
    set(costs ${VX_TEST_COSTS})
    while(costs)
        list(POP_FRONT costs test cost)
        get_property(program GLOBAL PROPERTY VX_TEST_PROGRAM_${test})
        if(NOT program)
            message(FATAL_ERROR "tests/TestCosts.cmake nennt ${test}, keinen Test dieses Projekts")
        endif()
    endwhile()
endfunction()

# vx_add_german_run(<test> [FUNCTIONS <test functions...>]): the test (or only the functions
# named, those that write files) runs a second time as "<test>_de" under the German locale, as on
# a German desktop (Qt takes the process's locale from the environment): the numbers the program
# writes into files must not follow it. Where the locale is not installed the run is skipped
# (scripts/install-deps.sh --tests generates it).
function(vx_add_german_run test)
    cmake_parse_arguments(ARG "" "" "FUNCTIONS" ${ARGN})
    vx_test_target(${test} program)
    set(args ${ARG_FUNCTIONS})
    if(VX_TEST_UNITY)
        list(PREPEND args ${test})
    endif()
    add_test(NAME ${test}_de
        COMMAND sh -c "locale -a | grep -qix 'de_DE.utf-*8' || exit 77; exec \"$0\" \"$@\""
                $<TARGET_FILE:${program}> ${args})
    set_tests_properties(${test}_de PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=de_DE.UTF-8;VX_UNITY_TEST=${test}"
        SKIP_RETURN_CODE 77
        TIMEOUT 300)
endfunction()

# Every tst_*.cpp in the calling folder becomes one test program linked to LIBS. Every scr_*.cpp
# becomes a screenshot program: built and run like a test but labelled "screenshot", so the
# pass/fail run leaves it out (ctest -LE screenshot). The folder's programs share one
# precompiled header; in the Check build they are one program (see VX_TEST_UNITY).
function(vx_add_qtests_in_folder)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    file(GLOB shots CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scr_*.cpp)
    if(NOT tests AND NOT shots)
        return()
    endif()
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "${folder}" folder)
    if(VX_TEST_UNITY)
        set(program ${folder})
        set(unity ${CMAKE_CURRENT_BINARY_DIR}/${program}_all.cpp)
        vx_write_test_unity(${unity} ${tests} ${shots})
        # The test files are read again when one of them changes (their headers may change).
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tests} ${shots})
        # The test files stay sources so that their moc output is made; the unit includes them.
        set_source_files_properties(${tests} ${shots} PROPERTIES HEADER_FILE_ONLY ON)
        add_executable(${program} ${unity} ${tests} ${shots})
        target_link_libraries(${program} PRIVATE ${ARG_LIBS})
        target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
        vx_test_settings(${program})
        foreach(src IN LISTS tests)
            get_filename_component(name ${src} NAME_WE)
            vx_register_qtest(${name} ${program} "")
        endforeach()
        foreach(src IN LISTS shots)
            get_filename_component(name ${src} NAME_WE)
            vx_register_qtest(${name} ${program} screenshot)
        endforeach()
        return()
    endif()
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
