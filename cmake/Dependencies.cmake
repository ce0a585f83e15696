# Every outside library the project uses, found once. All come from Debian packages that
# scripts/install-deps.sh installs.

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(Boost 1.81 REQUIRED COMPONENTS json CONFIG)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(spdlog REQUIRED)
find_package(GTest REQUIRED)
if(TP_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp REQUIRED)
add_library(tp_cli11 INTERFACE)
target_include_directories(tp_cli11 SYSTEM INTERFACE ${CLI11_INCLUDE_DIR})
add_library(tp::cli11 ALIAS tp_cli11)

# Boost.Asio and Boost.Beast compiled once, in one translation unit each; every user
# links this target and includes only the headers it needs.
add_library(tp_asio STATIC ${PROJECT_SOURCE_DIR}/cmake/asio_src.cpp ${PROJECT_SOURCE_DIR}/cmake/beast_src.cpp)
target_compile_definitions(tp_asio PUBLIC BOOST_ASIO_SEPARATE_COMPILATION BOOST_BEAST_SEPARATE_COMPILATION
                                          BOOST_ASIO_NO_DEPRECATED)
target_link_libraries(tp_asio PUBLIC Boost::headers Threads::Threads OpenSSL::SSL OpenSSL::Crypto tp_options)
add_library(tp::asio ALIAS tp_asio)
