#!/bin/sh
# The build's compiler launcher: ccache with the settings CMakeLists.txt gives. A
# precompiled header is looked up by its preprocessed text, not by the list of headers
# the cache remembers: a header taken from another checkout's cache entry while this
# checkout's headers differ breaks every compilation over it with redefinitions.
for arg in "$@"; do
    case "$arg" in
    *.gch)
        CCACHE_NODIRECT=1
        export CCACHE_NODIRECT
        break
        ;;
    esac
done
exec "$@"
