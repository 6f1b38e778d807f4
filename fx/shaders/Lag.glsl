// The picture's inertial lag: the effect rides the body, late by the spring displacement
// that the engine low-passes over the body at field resolution.

// How far back, in uv, lies the effect's point that the output shows at uv0 (0..1 over
// the output). A body at rest gives none.
vec2 fxLag( vec2 uv0 )
{
#if FX_GENERIC_INERTIA && !defined( FX_INERTIA_OFF )
	if( Inertia > 0.0 )
	{
		vec2 Dm = texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg;
		float dl = length( Dm );
		if( dl > 0.02 ) Dm *= 0.02 / dl;
		Dm *= smoothstep( 0.0015, 0.005, dl );
		return Dm * Inertia;
	}
#endif
	return vec2( 0.0 );
}

// The most the lag moves the output anywhere in the box lo..hi (uv), from the engine's
// blocks of the lag's reach; 0 where the lag is off.
uniform sampler2D lagReach;

float fxLagReach( vec2 lo, vec2 hi )
{
#if FX_GENERIC_INERTIA && !defined( FX_INERTIA_OFF )
	if( Inertia > 0.0 )
	{
		ivec2 blocks = textureSize( lagReach, 0 );
		ivec2 first = clamp( ivec2( floor( lo * vec2( blocks ) ) ), ivec2( 0 ), blocks - 1 );
		ivec2 last = clamp( ivec2( floor( hi * vec2( blocks ) ) ), ivec2( 0 ), blocks - 1 );
		float reach = 0.0;
		for( int y = first.y; y <= last.y; y++ )
			for( int x = first.x; x <= last.x; x++ )
				reach = max( reach, texelFetch( lagReach, ivec2( x, y ), 0 ).r );
		return reach * Inertia;
	}
#endif
	return 0.0;
}
