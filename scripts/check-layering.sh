#!/usr/bin/env bash
# Checks the layering of the source tree at ROOT (default: this repository):
#  - a library's sources include only headers of its own folder and of the libraries it
#    depends on: the DEPS and PRIVATE_DEPS of its caremont_library(...), followed through theirs;
#  - a test folder's sources include only its own folder, tests/support/ and what the DEPS of
#    its caremont_test(...) reach;
#  - headers of the system libraries (SDL, OpenGL, EGL, OpenAL, libsndfile, expat, FFmpeg,
#    FreeType) appear only in platform/ and the platform's own tests, in the fixture writers
#    of tests/support/ and in the benchmarks of bench/, whose baselines call them directly.
# tests/support/, bench/, program/ and tools/ link every library they need and are checked
# for the system headers only. Prints one line per offending include; exits 1 if any.
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

declare -A target_folder=()   # target -> folder
declare -A target_deps=()     # target -> caremont_* targets it names
declare -A folder_target=()   # folder -> target
declare -A test_targets=()    # test target -> 1

# Every caremont_library(...) and caremont_test(...) call of the tree, comments dropped and
# folded onto one line.
while IFS= read -r lists; do
    folder=$(dirname "$lists")
    folder=${folder#./}
    calls=$(sed 's/#.*//' "$lists" | tr '\n' ' ' | grep -oE 'caremont_(library|test)\([^)]*\)' || true)
    while IFS= read -r call; do
        [[ -z $call ]] && continue
        kind=${call%%(*}
        read -r -a words <<<"${call#*(}"
        words[-1]=${words[-1]%)}
        name=${words[0]}
        deps=()
        for word in "${words[@]:1}"; do
            [[ $word == caremont_* ]] && deps+=("$word")
        done
        target_folder[$name]=$folder
        target_deps[$name]="${deps[*]:-}"
        folder_target[$folder]=$name
        [[ $kind == caremont_test ]] && test_targets[$name]=1
    done <<<"$calls"
done < <(find . -name CMakeLists.txt -not -path './build/*' -not -path './.git/*' | sort)

declare -A reach=()
# Targets that `target` may include: itself and everything its DEPS reach.
closure() {
    local target=$1
    [[ -n ${reach[$target]+x} ]] && return
    reach[$target]=1
    local dep
    for dep in ${target_deps[$target]:-}; do
        closure "$dep"
    done
}

# Target folders, deepest first, so that the first one holding a path is its owner.
mapfile -t folders_deepest_first < <(for folder in "${!folder_target[@]}"; do
    [[ $folder != . ]] && echo "${#folder} $folder"
done | sort -rn | cut -d' ' -f2-)

# Sets `owner` to the target whose folder holds `path` most closely ("" when none does),
# remembered per directory: the tree has tens of thousands of includes but few directories.
declare -A owner_cache=()
owner_of() {
    local path=$1 folder directory=${1%/*}
    if [[ -n ${owner_cache[$directory]+x} ]]; then
        owner=${owner_cache[$directory]}
        return
    fi
    owner=""
    for folder in "${folders_deepest_first[@]}"; do
        if [[ $path == "$folder"/* ]]; then
            owner=${folder_target[$folder]}
            break
        fi
    done
    owner_cache[$directory]=$owner
}

system_header='^(FT_|SDL[^/]*\.h|SDL2/|GL/|GLES[0-9]*/|EGL/|KHR/|AL/|sndfile\.h|expat[^/]*\.h|libav[a-z]*/|libsw[a-z]*/|ft2build\.h|freetype2?/)'

violations=0
report() {
    echo "$1"
    violations=$((violations + 1))
}

declare -A allowed_cache=()
while IFS= read -r line; do
    file=${line%%:*}
    file=${file#./}
    rest=${line#*:}
    number=${rest%%:*}
    text=${rest#*:}
    where="$file:$number"

    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        header=${BASH_REMATCH[1]}
    elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
        header=${BASH_REMATCH[1]}
    elif [[ $text =~ \#[[:space:]]*include[[:space:]]+(FT_[A-Z0-9_]+) ]]; then
        # FreeType names its headers through macros.
        header=${BASH_REMATCH[1]}
    else
        continue
    fi

    case $file in
    platform/* | tests/platform/* | tests/support/* | bench/*) ;;
    *)
        if [[ $header =~ $system_header ]]; then
            report "$where: system library header <$header> outside platform/"
            continue
        fi
        ;;
    esac

    case $file in
    tests/support/* | bench/* | program/* | tools/*) continue ;;
    esac
    [[ $text == *\<* ]] && continue
    # A name next to the including file is its own folder's.
    directory=${file%/*}
    [[ $directory == "$file" ]] && directory=.
    [[ -e $directory/$header ]] && continue
    [[ -e $header ]] || continue

    owner_of "$file"
    target=$owner
    [[ -z $target ]] && continue
    owner_of "$header"
    included=$owner
    [[ $included == "$target" ]] && continue
    if [[ -n ${test_targets[$target]+x} && $header == tests/support/* ]]; then
        continue
    fi
    key="$target>$included"
    if [[ -z ${allowed_cache[$key]+x} ]]; then
        reach=()
        for dep in ${target_deps[$target]:-}; do
            closure "$dep"
        done
        if [[ -n $included && -n ${reach[$included]+x} ]]; then
            allowed_cache[$key]=1
        else
            allowed_cache[$key]=0
        fi
    fi
    if [[ ${allowed_cache[$key]} == 0 ]]; then
        report "$where: \"$header\" belongs to ${included:-no library}, which $target does not depend on"
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' \
    --exclude-dir=build --exclude-dir=.git . || true)

if ((violations > 0)); then
    echo "$violations include(s) break the layering"
    exit 1
fi
echo "layering holds: ${#target_folder[@]} targets checked"
