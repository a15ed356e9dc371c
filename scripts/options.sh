# shellcheck shell=bash
# The command line of every script and tool here, handled alike: `--help` prints the usage (the
# comment block at the top of the script, without its marks) on standard output and ends with 0;
# an unknown option, an option without its value or a number that makes no sense (a count or a
# time of 0 or less, no number at all, or one past what the script can use) is named, with the
# range where there is one, on standard error and ends the script with 2.
# Either way the script ends before it has installed, built or run anything.
#
# Sourced by a script before it does anything else:   source "$root/scripts/options.sh"

options_script=${BASH_SOURCE[1]}
# As the usage names it: the path from the repository's root (scripts/run.sh, tools/capture).
options_name="$(basename "$(dirname "$options_script")")/$(basename "$options_script")"

options_usage() {
    awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$options_script"
}

options_help() {
    options_usage
    exit 0
}

# Says what is wrong with the command line, and ends the script with 2.
options_wrong() {
    echo "$options_name: $1" >&2
    echo "$options_name --help shows the usage" >&2
    exit 2
}

# For a script that takes no arguments: --help, or nothing at all.
options_none() {
    local argument
    for argument; do
        case "$argument" in
            -h | --help) options_help ;;
            -*) options_wrong "unknown option $argument" ;;
            *) options_wrong "unknown argument $argument" ;;
        esac
    done
}

# Before an option's value is taken from $2: the option ($1) must have one. A negative number is a
# value (a wrong one, which the number's own check names), not the next option.
options_need_value() {
    [ $# -ge 2 ] && [ -n "$2" ] && { [[ "$2" != -* ]] || [[ "$2" =~ ^-[0-9.] ]]; } ||
        options_wrong "$1 needs a value"
}

# A count or a size: the value ($2) of the option ($1) must be a whole number above 0.
options_whole_above_0() {
    [[ "$2" =~ ^[0-9]+$ ]] && [[ "$2" =~ [1-9] ]] ||
        options_wrong "$1 must be a whole number above 0, not $2"
}

# A time: the value ($2) of the option ($1) must be a number above 0, in decimals if need be.
options_number_above_0() {
    [[ "$2" =~ ^([0-9]+|[0-9]*\.[0-9]+)$ ]] && [[ "$2" =~ [1-9] ]] ||
        options_wrong "$1 must be a number above 0, not $2"
}

# After one of the two above: the value ($2) of the option ($1) must be no more than $3; $4 is the
# whole range as the message gives it ("a whole number from 1 to 640"). Compared as a number
# however many digits it has, where bash's own arithmetic would overflow.
options_at_most() {
    awk -v value="$2" -v most="$3" 'BEGIN { exit !(value + 0 <= most + 0) }' ||
        options_wrong "$1 must be $4, not $2"
}
