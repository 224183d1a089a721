# The player's build, configured in one place: run.sh builds the game here and test.sh checks
# this very build. Sourced by both, with $root set to the source tree.

# A compiler cache, when there is one, makes a rebuild of an unchanged tree cheap. Given either
# way, so that a cache configured where ccache was installed never calls a missing program.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER=)
fi

# Configures build/release: Release mode, every source compiled alone (no unity build), no
# sanitizers, no invariant checks, warnings shown but never errors (a newer compiler's warnings
# must not stop a player's build), static libraries. Every option that changes how a source
# compiles is given here, whatever an earlier configure left in the cache. $1, ON or OFF, adds
# the test targets; they change how no source of the game compiles.
configure_release() {
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_UNITY_BUILD=OFF -DKR_SANITIZE=OFF -DKR_CHECKING=OFF -DKR_WERROR=OFF -DKR_SHARED_LIBS=OFF \
    -DKR_BUILD_FUZZ=OFF -DKR_BUILD_BENCH=OFF -DKR_BUILD_TESTS="$1" "${launcher[@]}"
}
