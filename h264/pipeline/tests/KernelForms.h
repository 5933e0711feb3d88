// The forms of one kernel family that the tests run side by side: the plain form first, then every vector
// form this build has.
#pragma once

#include <ostream>
#include <string>
#include <vector>

template <class Kernels>
struct KernelForm {
    std::string name;
    Kernels kernels;
};

template <class Kernels>
void PrintTo(const KernelForm<Kernels>& form, std::ostream* os) {
    *os << form.name;
}

template <class Kernels>
std::string FormName(const testing::TestParamInfo<KernelForm<Kernels>>& info) {
    return info.param.name;
}
