// ---------------------------------------------------------------- PICT helpers
// SETUP opens an effect's main: uv over the visible picture and P in aspect space.
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP( uv );

// The effect's straight colour and coverage laid over the input by Mix, with the volume
// shading by Volume_3D; valid premultiplied output. The input side is the input at the
// pixel's own place (fxUV0), which the lag that moves `uv` with the body leaves alone: at
// Mix 0 the output is the input. (The body text must not name the engine's lag field, or
// the engine takes the body for one that moves the picture itself.)
vec4 finish( vec3 col, float alpha, vec2 uv )
{
	vec4 o = srcPM( fxUV0 / maxUV );
	vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3( 0.0 );
#ifdef PANE_NO_VOLUME
	vec3 colour = mix( orig, clamp( col, 0.0, 1.0 ), Mix );
#else
	vec3 colour = mix( orig, clamp( vol3D( clamp( col, 0.0, 1.0 ), uv, Volume_3D ), 0.0, 1.0 ), Mix );
#endif
	float a = mix( o.a, clamp( alpha, 0.0, 1.0 ), Mix );
	return safePM( vec4( colour * a, a ) );
}
// ---------------------------------------------------------------- end PICT helpers

// This part: the main pass, which lays the layer pass's panes and the strongest of their
// floor shadows over the picture.
#ifndef FX_VERTEX
void main()
{
	SETUP
	float px = PX();
#ifdef PANE_MODE
	const int mode = PANE_MODE;
#else
	int mode = int( Mode + 0.5 );
#endif
	vec4 res = fxLayerColour();  // premultiplied
	float shadow = fxLayerMaxValue();

	// Shatter: for the first quarter of the cycle the picture stays whole while cracks
	// spread from the impact point.
	if( mode == 1 )
	{
		float phase = fract( time * Rate );
		if( phase < 0.25 )
		{
			vec4 s = srcPM( uv );
			float cyc = floor( time * Rate );
			vec2 impact = vec2( ASPECT() * ( 0.3 + 0.4 * hash21( vec2( cyc, 1.0 ) ) ),
			                    0.4 + 0.3 * hash21( vec2( cyc, 2.0 ) ) );
			float cr = smoothstep( 0.0, 0.25, phase );
			vec2 dd = P - impact;
			float r = length( dd );
			float lines = abs( sin( atan( dd.y, dd.x ) * 9.0 + hash21( floor( vec2( r * 30.0, 0.0 ) ) ) ) ) * r * 0.2;
			float crack = ( 1.0 - smoothstep( 0.0, 1.5 * px, lines ) ) * ( r <= cr * 1.2 ? 1.0 : 0.0 );
			res = vec4( s.rgb + vec3( 0.8, 1.0, 0.95 ) * crack * s.a * Glass, s.a );
		}
	}

	// Black floor shadow under everything.
	res += vec4( 0.0, 0.0, 0.0, shadow * Shadow * 0.45 ) * ( 1.0 - res.a );
	vec3 colour = res.a > 1e-4 ? clamp( res.rgb / res.a, 0.0, 1.0 ) : vec3( 0.0 );
	fragColor = finish( colour, res.a, uv );
}
#endif
