# Sourced by the build scripts: brevalto_generator <build folder> prints the
# CMake generator arguments for a build folder. A new folder is made for
# Ninja where it is installed: it schedules each unit as soon as what it
# needs is there (Make waits for every library a target links before it
# compiles the target's first unit, which leaves a core idle on a machine of
# few cores) and has nothing to walk again on a build that has nothing to
# do. A folder already configured keeps its generator.
brevalto_generator() {
    if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
        echo "-G Ninja"
    fi
}
