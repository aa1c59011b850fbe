#pragma once

// The entry of a folder's test programs compiled as one program (the Check build). Each test file
// keeps its own main() inside a namespace of its own; this picks the one to run: the test named
// by the first argument (which is then dropped), else the one named by VX_UNITY_TEST. The
// variable also reaches processes a test starts of its own program, so a test that runs itself
// as a worker gets its own main() again.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

struct VxUnityTest
{
    const char *name;
    int (*main)(int argc, char *argv[]);
};

// A test file's main() takes the arguments; a benchmark's (bench/, compiled the same way in the
// Check build) may take none.
template <auto Main> int VxUnityMain(int argc, char *argv[])
{
    if constexpr (std::is_invocable_v<decltype(Main), int, char **>)
        return Main(argc, argv);
    else
        return Main();
}

inline int VxRunUnityTest(const VxUnityTest *tests, int count, int argc, char *argv[])
{
    const auto find = [&](const char *name) -> const VxUnityTest * {
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(tests[i].name, name) == 0)
                return &tests[i];
        }
        return nullptr;
    };
    if (argc > 1) {
        if (const VxUnityTest *test = find(argv[1])) {
            setenv("VX_UNITY_TEST", test->name, 1);
            std::vector<char *> args(argv, argv + argc + 1);
            args.erase(args.begin() + 1);
            return test->main(argc - 1, args.data());
        }
    }
    if (const char *name = std::getenv("VX_UNITY_TEST")) {
        if (const VxUnityTest *test = find(name))
            return test->main(argc, argv);
    }
    std::fprintf(stderr, "Aufruf: %s <Test> [QtTest-Optionen]\nTests:", argv[0]);
    for (int i = 0; i < count; ++i)
        std::fprintf(stderr, " %s", tests[i].name);
    std::fprintf(stderr, "\n");
    return 2;
}
