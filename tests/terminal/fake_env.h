// An environment made of NAME=VALUE strings, as environ, for the terminal picture's tests.
#pragma once

#include <string>
#include <vector>

struct FakeEnv {
    explicit FakeEnv(std::vector<std::string> vars) : strings(std::move(vars)) {
        for (auto& s : strings) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
    char** envp() { return ptrs.data(); }
    std::vector<std::string> strings;
    std::vector<char*> ptrs;
};
