// tp-backend: the reference back end (client endpoints, payment simulator, table-server API).

#include "backend/BackendProgram.hpp"

int main(int argc, char** argv) { return tp::backend::runBackendProgram(argc, argv); }
