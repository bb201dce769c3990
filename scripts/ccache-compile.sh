#!/bin/sh
# The build's compiler launcher: ccache with the settings CMakeLists.txt gives. A
# precompiled header is built by the compiler itself, never taken from the cache: a .gch
# taken from the cache while this checkout's headers differ from the ones it was made of
# (checkouts share the cache) breaks every compilation over it with redefinitions.
# "$1" is ccache, the rest the compiler's command.
for arg in "$@"; do
    case "$arg" in
    *.gch)
        shift
        exec "$@"
        ;;
    esac
done
exec "$@"
