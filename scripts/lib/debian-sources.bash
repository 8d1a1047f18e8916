# Libraries built from Debian's source packages at pinned versions, for a cross target: the part
# that scripts/windows-deps and scripts/web-deps share. Sourced, not run. The sourcing script sets
#   tool     its name, for messages
#   cache    the folder that holds one prefix per library: <cache>/<lib>-<version>
# and defines build_one NAME SRC WORK PREFIX, which builds and installs one library; then it calls
# install_missing_packages and build_pinned_libraries with its pins.

# name | source package | Debian version | SHA-256 of its .dsc: the libraries both cross builds take.
shared_pins=(
  "sdl2|libsdl2|2.26.5+dfsg-1|95b9a18130d98164e7856eca8ac1a2eb65d822ac4872ef8862ceed2cb1662136"
  "jpeg|libjpeg-turbo|1:2.1.5-2|d718ead0dfbcbc8523665c02a7f7152e31039ded641d022868722623bb3b486d"
  "png|libpng1.6|1.6.39-2+deb12u5|7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188"
  "mpg123|mpg123|1.31.2-1+deb12u1|a67b2daf33ecf2d2a720e0cd721ac44828f1edee644abac34d8022819abbbb1a"
  "freetype|freetype|2.12.1+dfsg-5+deb12u4|eead829b4bc79107e8e79c4da006110dffe264f9d48b3ba02f76cf7e84b64389"
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "$tool: need root or sudo to install packages" >&2; exit 1; }
  sudo=(sudo)
fi

# Installs the Debian packages named that are not installed yet.
install_missing_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "$tool: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# Source packages come from the same archive as the binary ones: a deb-src twin of each deb entry.
has_source() {  # (the whole list first: grep -q stopping early would make apt-cache fail)
  local listed
  listed=$(apt-cache showsrc "$1" 2>/dev/null || true)
  grep -qxF "Version: $2" <<<"$listed"
}
ensure_deb_src() {
  local package=$1 version=$2
  has_source "$package" "$version" && return 0
  local list=/etc/apt/sources.list.d/debian.sources twin=/etc/apt/sources.list.d/vorthalimex-deb-src.sources
  if [ ! -f "$twin" ]; then
    [ -f "$list" ] || { echo "$tool: no $list to take the deb-src entries from" >&2; exit 1; }
    echo "$tool: adding deb-src entries ($twin, from $list)"
    sed 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$list" | "${sudo[@]}" tee "$twin" >/dev/null
  fi
  echo "$tool: refreshing the package lists"
  "${sudo[@]}" apt-get update -q
  has_source "$package" "$version" || {
    echo "$tool: $package $version is not in the archive (pinned in $0; update the pin)" >&2
    exit 1; }
}

# Downloads and unpacks one source package into $4/src after checking every file against the pins.
# With a fifth argument "upstream", only the upstream tarball is taken and unpacked (Debian's
# packaging may be missing from the mirror and is not needed).
fetch() {
  local package=$1 version=$2 dsc_sha=$3 work=$4 part=${5:-}
  local dsc="${package}_${version#*:}.dsc"
  ensure_deb_src "$package" "$version"
  mkdir -p "$work/dl"
  # apt-get also fetches upstream signatures (.asc); a mirror missing one is no reason to stop,
  # since every file is checked against the .dsc below.
  (cd "$work/dl" && apt-get source -q --download-only "$package=$version" >"$work/apt.log" 2>&1) || true
  if [ ! -f "$work/dl/$dsc" ]; then
    cat "$work/apt.log" >&2
    echo "$tool: could not download $dsc" >&2; exit 1
  fi
  local got
  got=$(sha256sum "$work/dl/$dsc" | cut -d' ' -f1)
  if [ "$got" != "$dsc_sha" ]; then
    echo "$tool: $dsc has SHA-256 $got, pinned $dsc_sha: refusing it" >&2; exit 1
  fi
  local sum size file
  while read -r sum size file; do
    if [ ! -f "$work/dl/$file" ]; then
      case "$file" in *.asc) continue ;; esac
      if [ "$part" = upstream ]; then case "$file" in *.orig.tar.*) ;; *) continue ;; esac; fi
      cat "$work/apt.log" >&2
      echo "$tool: $file (listed in $dsc) was not downloaded" >&2; exit 1
    fi
    [ "$(sha256sum "$work/dl/$file" | cut -d' ' -f1)" = "$sum" ] || {
      echo "$tool: $file does not match its checksum in $dsc" >&2; exit 1; }
  done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$work/dl/$dsc")
  if [ "$part" = upstream ]; then
    mkdir -p "$work/src"
    local orig
    orig=$(ls "$work/dl/${package}_"*.orig.tar.*)
    tar -xf "$orig" -C "$work/src" --strip-components=1
    return 0
  fi
  # Checked above, file by file; dpkg-source applies Debian's patches.
  dpkg-source --no-check -x "$work/dl/$dsc" "$work/src" >"$work/unpack.log" 2>&1 || {
    cat "$work/unpack.log" >&2; echo "$tool: could not unpack $dsc" >&2; exit 1; }
}

# Debian's patches to an autotools project's build files are not regenerated (that would take
# autoconf, automake and libtool): the generated files are stamped newer than their sources so
# that make takes them as they are.
stamp_autotools_outputs() {
  (cd "$1" && find . \( -name configure -o -name aclocal.m4 -o -name Makefile.in -o -name 'config.h.in' \) \
    -exec touch {} +)
}

# Builds every pin ("name|package|version|sha[|upstream]" each; an empty version names a library
# that comes as a Debian binary package and is not built; "upstream": see fetch) whose prefix in $cache is not complete yet, then
# writes <cache>/prefixes.cmake, which sets the variable $1 to the prefixes in pin order. A prefix
# keeps the library's licence texts (share/licenses/<name>) for a release to bundle.
built_prefixes=""
build_pinned_libraries() {
  local variable=$1; shift
  local prefixes=() built=0 start_all=$SECONDS pin name package version dsc_sha upstream prefix work
  local start licenses f status part
  built_prefixes=""
  mkdir -p "$cache"
  for pin in "$@"; do
    IFS='|' read -r name package version dsc_sha part <<<"$pin"
    if [ -z "$version" ]; then
      echo "$tool: $name: Debian's binary package $package"
      continue
    fi
    upstream=${version#*:}; upstream=${upstream%-*}
    prefix=$cache/$name-${version#*:}
    if [ -f "$prefix/.complete" ]; then
      echo "$tool: $name $upstream: cached in $prefix"
    else
      echo "$tool: $name $upstream: fetching $package $version"
      start=$SECONDS
      work=$cache/.work-$name
      rm -rf "$work" "$prefix"
      mkdir -p "$work"
      fetch "$package" "$version" "$dsc_sha" "$work" "$part"
      echo "$tool: $name $upstream: building (logs in $work)"
      # In a subshell of its own with errexit, so that any failing step stops the build.
      set +e
      (set -e; build_one "$name" "$work/src" "$work" "$prefix")
      status=$?
      set -e
      if [ "$status" -ne 0 ]; then
        echo "$tool: building $name failed (logs in $work)" >&2
        exit 1
      fi
      licenses=$prefix/share/licenses/$name
      mkdir -p "$licenses"
      [ -f "$work/src/debian/copyright" ] && cp "$work/src/debian/copyright" "$licenses/copyright"
      for f in LICENSE LICENSE.txt LICENSE.TXT LICENSE.md COPYING README.ijg docs/FTL.TXT docs/GPLv2.TXT; do
        [ -f "$work/src/$f" ] && cp "$work/src/$f" "$licenses/"
      done
      echo "$package $version" >"$prefix/.complete"
      rm -rf "$work"
      built=$((built + 1))
      echo "$tool: $name $upstream: installed in $prefix ($((SECONDS - start)) s)"
    fi
    prefixes+=("$prefix")
    built_prefixes="${built_prefixes:+$built_prefixes;}$prefix"
  done
  local list=$cache/prefixes.cmake p
  {
    echo "# Written by $tool: the prefixes of the libraries it built."
    echo "set($variable"
    for p in "${prefixes[@]}"; do echo "  \"$p\""; done
    echo ")"
  } >"$list.tmp"
  mv "$list.tmp" "$list"
  echo "$tool: $built built, $(( ${#prefixes[@]} - built )) cached, in $((SECONDS - start_all)) s; prefixes listed in $list"
}
