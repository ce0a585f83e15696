// The one translation unit that compiles Boost.Asio (with its OpenSSL streams).
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
