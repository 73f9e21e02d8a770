#include "app/run.hpp"

int main(int argc, char** argv) { return vl::run(argc, argv); }
