# Sourced by tools/run-game.sh and tools/run-tests.sh: the one configuration of build/, so that
# the test command reuses what the game's build compiled, and the compiler cache
# (tools/compiler-cache.sh) for every tree. With CI=true warnings are errors.
# Sets werror (ON or OFF) and build_config (the CMake arguments of build/).
source tools/compiler-cache.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
build_config=("${compiler_cache[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIM_WERROR=$werror)
