// State: r chains this frame's iterations in order (1, 5, 22, 91 after the fourth),
// g counts the iterations since the memory was last cleared, b is the state interval.
vec4 fxState( vec2 uv )
{
	vec4 previous = stateCell( uv );
	float chain = stateIter == 0 ? 1.0 : previous.r * 4.0 + float( stateIter );
	return vec4( chain, previous.g + 1.0, stateDt, 1.0 );
}

// Four columns. Bottom half: column i shows the i-th newest echo. Top half: column 0 the
// state, column 1 echoAge, column 2 echoCount in r.
void main()
{
	vec2 uv = i_uv / maxUV;
	int column = int( uv.x * 4.0 );
	if( uv.y < 0.5 )
		fragColor = echoAt( column, vec2( 0.5 ) );
	else if( column == 0 )
		fragColor = stateCell( vec2( 0.5 ) );
	else if( column == 1 )
		fragColor = echoAge;
	else
		fragColor = vec4( float( echoCount ), 0.0, 0.0, 1.0 );
}
